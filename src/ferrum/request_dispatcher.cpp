#include "ferrum/request_dispatcher.h"

#include <memory>
#include <optional>

#include "ipc/arkive.h"

#include "link/link_description.h"
#include "link/memory.h"
#include "link/messages.h"
#include "link/records.h"

namespace merix::ferrum {

namespace {

using ipc::ErrorCode;
using ipc::FrameKind;
using namespace merix::link;

std::vector<uint8_t> replyPacket(ipc::IPCMessage& message, uint32_t requestId, uint32_t result) {
    message.SetKind(FrameKind::Reply);
    message.SetRequestId(requestId);
    message.SetResult(result);
    return message.Pack();
}

std::vector<uint8_t> emptyReply(uint16_t type, uint32_t requestId, uint32_t result) {
    return ipc::EncodePacket({type, FrameKind::Reply, requestId, result}, {});
}

// An answer that is ready now.
Answer now(std::vector<uint8_t> packet) {
    Answer answer;
    answer.packet = std::move(packet);
    return answer;
}

template <class Message>
bool load(Message& message, const ipc::Packet& packet, std::string& why) {
    return message.Unpack(packet.bytes, &why);
}

TransferListData toData(const TransferList& list) {
    TransferListData data;
    data.header = ListHeader{list.tag,
                             list.info1,
                             list.info2,
                             list.info3,
                             list.info4,
                             list.info5,
                             uint8_t(list.flags & TransferList::kSentFlags)};
    data.items.reserve(list.Size());
    for (size_t i = 0; i < list.Size(); ++i) {
        const MemoryItem& item = *list.Item(i);
        const auto bytes = item.Data();
        ListItem out;
        out.access = MemoryAccess{item.area, item.address, item.count,
                                  std::vector<uint8_t>(bytes.begin(), bytes.end())};
        out.reserved = item.reserved;
        out.status = item.status;
        out.code = item.code;
        out.mark = item.mark;
        out.flagBits = uint8_t(item.flagsValue & 0xF);
        out.value = uint16_t(item.flagsValue >> 4);
        data.items.push_back(std::move(out));
    }
    return data;
}

std::unique_ptr<TransferList> toList(const TransferListData& data) {
    auto list = std::make_unique<TransferList>((data.header.flags & 1) != 0, nullptr, nullptr,
                                               data.header.tag);
    list->info1 = data.header.info1;
    list->info2 = data.header.info2;
    list->info3 = data.header.info3;
    list->info4 = data.header.info4;
    list->info5 = data.header.info5;
    list->flags = data.header.flags;
    for (const ListItem& in : data.items) {
        auto item = std::make_unique<MemoryItem>(in.access.area, in.access.address, in.access.count,
                                                 uint16_t(in.access.data.size()));
        std::copy(in.access.data.begin(), in.access.data.end(), item->Data().begin());
        item->reserved = in.reserved;
        item->status = in.status;
        item->code = in.code;
        item->mark = in.mark;
        item->flagsValue = uint16_t((in.flagBits & 0xF) | (in.value << 4));
        list->Append(std::move(item));
    }
    return list;
}

// A transfer request as the core serves it.
struct TransferRequest {
    uint32_t connectionId = 0;
    uint32_t flags = 0;
    TransferListData list;
};

// The hot path of the exchange reads a transfer straight into the core's data and packs the reply
// into one buffer of known size: no message objects, lists or items on the heap per request. The
// layout is the one IPCTransferReq, IPCTransferResp and their list record load and store
// (dispatcher_test holds the two to the same bytes).
constexpr size_t kListHeaderBytes = 27;  // tag, info1..info5, flags, item count

// The body of a type-21 packet, when it loads exactly as IPCTransferReq loads it; else none.
std::optional<TransferRequest> readTransfer(const ipc::Packet& request) {
    ipc::CArkive ar(request.Body());
    TransferRequest out;
    out.connectionId = ar.LoadDWord();
    ar.LoadDWord();  // the client's cookie of the list: the server has no use for it
    out.flags = ar.LoadDWord();
    ListHeader& header = out.list.header;
    header.tag = ar.LoadDWord();
    header.info1 = ar.LoadDWord();
    header.info2 = ar.LoadWord();
    header.info3 = ar.LoadDWord();
    header.info4 = ar.LoadDWord();
    header.info5 = ar.LoadDWord();
    header.flags = uint8_t(ar.LoadByte() & TransferList::kSentFlags);
    const uint32_t count = ar.LoadDWord();
    if (ar.Failed() || count > ar.Remaining() / kMinItemBytes)
        return std::nullopt;
    out.list.items.resize(count);
    for (ListItem& item : out.list.items) {
        item.access.area = ar.LoadWord();
        item.access.address = ar.LoadDWord();
        item.access.count = ar.LoadWord();
        item.reserved = ar.LoadWord();
        const uint16_t size = ar.LoadWord();
        if (ar.Failed() || size > ar.Remaining())
            return std::nullopt;
        item.access.data.resize(size);
        ar.Read(item.access.data.data(), size);
        item.status = ar.LoadDWord();
        item.code = ar.LoadWord();
        item.mark = ar.LoadByte();
        for (int bit = 0; bit < 4; ++bit)
            item.flagBits |= uint8_t(ar.LoadByte() != 0 ? 1u << bit : 0u);
        item.value = uint16_t(ar.LoadWord() & 0x0FFF);
    }
    if (ar.Failed() || !ar.AtEnd())
        return std::nullopt;
    return out;
}

void storeReplyHeader(ipc::CArkive& ar, uint16_t type, uint32_t requestId, uint32_t result) {
    ar.StoreWord(type);
    ar.StoreByte(uint8_t(FrameKind::Reply));
    ar.StoreByte(0);
    ar.StoreDWord(requestId);
    ar.StoreDWord(result);
}

// Serves the transfer and packs its reply: the list with the read data (type 22), or for a
// confirmed transfer only the result (type 41).
std::vector<uint8_t> serveTransfer(ServerCore& core, ClientId client, uint32_t requestId,
                                   TransferRequest& request) {
    TransferListData& list = request.list;
    const uint32_t result = core.transfer(client, request.connectionId, list);
    ipc::CArkive ar;
    if (request.flags & kTransferConfirmed) {
        ar.Reserve(ipc::kHeaderSize + 4);
        storeReplyHeader(ar, kListResult, requestId, result);
        ar.StoreDWord(result);
        return ar.TakeBuffer();
    }
    size_t size = ipc::kHeaderSize + kListHeaderBytes;
    for (const ListItem& item : list.items)
        size += kMinItemBytes + uint16_t(item.access.data.size());
    ar.Reserve(size);
    storeReplyHeader(ar, kTransferResp, requestId, result);
    const ListHeader& header = list.header;
    ar.StoreDWord(header.tag);
    ar.StoreDWord(header.info1);
    ar.StoreWord(header.info2);
    ar.StoreDWord(header.info3);
    ar.StoreDWord(header.info4);
    ar.StoreDWord(header.info5);
    ar.StoreByte(uint8_t(header.flags & TransferList::kSentFlags));
    ar.StoreDWord(uint32_t(list.items.size()));
    for (const ListItem& item : list.items) {
        const uint16_t bytes = uint16_t(item.access.data.size());
        ar.StoreWord(item.access.area);
        ar.StoreDWord(item.access.address);
        ar.StoreWord(item.access.count);
        ar.StoreWord(item.reserved);
        ar.StoreWord(bytes);
        ar.Write(item.access.data.data(), bytes);
        ar.StoreDWord(item.status);
        ar.StoreWord(item.code);
        ar.StoreByte(item.mark);
        for (int bit = 0; bit < 4; ++bit)
            ar.StoreByte((item.flagBits >> bit) & 1);
        ar.StoreWord(uint16_t(item.value & 0x0FFF));
    }
    return ar.TakeBuffer();
}

// Loads a request of a type the server gives no meaning and answers it neutrally: result 0
// and the zero body of the reply's shape. None when the body does not load.
std::optional<Answer> neutral(const ipc::Packet& request, std::string& why) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    auto loaded = [&](auto&& message) { return load(message, request, why); };
    switch (type) {
        case kByteBlock:
            return loaded(IPCByteBlockMsg()) ? now(emptyReply(type, id, 0))
                                             : std::optional<Answer>{};
        case kByteBlockSend:
            return loaded(IPCByteBlockSendMsg()) ? now(emptyReply(type, id, 0))
                                                 : std::optional<Answer>{};
        case kParam:
            return loaded(IPCParamMsg()) ? now(emptyReply(type, id, 0)) : std::optional<Answer>{};
        case kItem:
            return loaded(IPCItemMsg()) ? now(emptyReply(type, id, 0)) : std::optional<Answer>{};
        case kBlock: {
            if (!loaded(IPCBlockReq()))
                return std::nullopt;
            DataBlock zero;
            IPCBlockResp resp(&zero);
            return now(replyPacket(resp, id, 0));
        }
        case kBlockRegister:
            return loaded(IPCBlockRegisterReq()) ? now(emptyReply(type, id, 0))
                                                 : std::optional<Answer>{};
        case kValues:
            return loaded(IPCValuesMsg()) ? now(emptyReply(type, id, 0)) : std::optional<Answer>{};
        case kListIndex:
            return loaded(IPCListIndexMsg()) ? now(emptyReply(type, id, 0))
                                             : std::optional<Answer>{};
        case kListItem:
            return loaded(IPCListItemMsg()) ? now(emptyReply(type, id, 0))
                                            : std::optional<Answer>{};
        default:
            break;
    }
    ipc::IPCSimpleMessage simple;
    if (!loaded(simple))
        return std::nullopt;
    switch (type) {
        case kByteBlockRequest: {
            IPCByteBlockMsg resp(0);
            return now(replyPacket(resp, id, 0));
        }
        case 12:
        case 27: {
            ipc::IPCGetStringResp resp;
            return now(replyPacket(resp, id, 0));
        }
        case kTripleRequest: {
            uint32_t a = 0, b = 0, c = 0;
            IPCTripleMsg resp(&a, &b, &c);
            resp.connectionId = simple.p1;
            return now(replyPacket(resp, id, 0));
        }
        case kValuesRequest: {
            IPCValuesMsg resp(0);
            return now(replyPacket(resp, id, 0));
        }
        default:
            return now(emptyReply(type, id, 0));
    }
}

}  // namespace

Answer RequestDispatcher::handle(ClientId client, const ipc::Packet& request) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    std::string why;
    auto refuse = [&](ErrorCode code, const std::string& reason) {
        Answer answer = now(ipc::EncodeErrorPacket(type, id, code, reason));
        answer.refusal = reason;
        return answer;
    };
    if (!IsRequestType(type)) {
        return refuse(ErrorCode::UnknownType,
                      "type " + std::to_string(type) + " is not a request the server serves");
    }
    auto malformed = [&] {
        return refuse(ErrorCode::MalformedBody,
                      "body of type " + std::to_string(type) + " refused: " + why);
    };

    switch (type) {
        case kTransfer: {
            std::optional<TransferRequest> req = readTransfer(request);
            if (!req) {
                // The message classes name the reason the body is refused.
                IPCTransferReq message;
                if (!load(message, request, why))
                    return malformed();
                req = TransferRequest{message.connectionId, message.flags,
                                      toData(*message.record.List())};
            }
            Answer answer;
            answer.delayMs = core_.latencyOf(client, req->connectionId);
            if (answer.delayMs == 0) {
                answer.packet = serveTransfer(core_, client, id, *req);
            } else {
                answer.produce = [&core = core_, client, id, req = std::move(*req)]() mutable {
                    return serveTransfer(core, client, id, req);
                };
            }
            return answer;
        }
        case kRegisterPoll: {
            IPCRegisterPollReq req;
            if (!load(req, request, why))
                return malformed();
            if (!req.record.List())
                return refuse(ErrorCode::MalformedBody, "poll without list");
            const uint32_t handle = core_.registerPoll(client, req.connectionId, req.cookie,
                                                       toData(*req.record.List()));
            IPCListResultMsg resp(nullptr, handle);
            Answer answer = now(replyPacket(resp, id, handle));
            answer.updatesFollow = handle != 0;
            return answer;
        }
        case kOpenConnection:
        case kCloseConnection:
        case kGetConnectionName:
        case kAttachConnection:
        case kDetachConnection:
        case kClientHello:
        case kDescribeLink:
        case 24:
        case 25:
            break;
        default: {
            std::optional<Answer> answer = neutral(request, why);
            return answer ? std::move(*answer) : malformed();
        }
    }

    ipc::IPCSimpleMessage m;
    if (!load(m, request, why))
        return malformed();
    switch (type) {
        case kOpenConnection: {
            const OpenPlan plan = core_.planOpen(m.p2);
            if (plan.kind == OpenPlan::Kind::Ask) {
                ServerCore& core = core_;
                Answer answer;
                answer.choice =
                    LinkChoice{m.p1, plan.link, [&core, client, type, id](uint32_t c) {
                                   return emptyReply(type, id, core.openChosen(client, c));
                               }};
                return answer;
            }
            const uint32_t opened =
                plan.kind == OpenPlan::Kind::Open ? core_.openConnection(client, plan.link) : 0;
            return now(emptyReply(type, id, opened));
        }
        case kDescribeLink: {
            ipc::IPCGetStringResp resp;
            const bool known = m.p1 >= 1 && m.p1 <= core_.linkCount();
            if (known)
                resp.text = FormatLinkDescription(core_.describeLink(m.p1 - 1))
                                .substr(0, ipc::IPCGetStringResp::kMaxLength);
            return now(replyPacket(resp, id, known ? m.p1 : 0));
        }
        case kCloseConnection:
            return now(emptyReply(type, id, core_.closeConnection(client, m.p2) ? 0 : 1));
        case kGetConnectionName: {
            const auto name = core_.connectionName(client, m.p1);
            ipc::IPCGetStringResp resp;
            resp.text = name.value_or("").substr(0, ipc::IPCGetStringResp::kMaxLength);
            return now(replyPacket(resp, id, name ? 1 : 0));
        }
        case kAttachConnection:
        case kDetachConnection:
            return now(emptyReply(type, id,
                                  core_.attach(client, m.p1, type == kAttachConnection) ? 0 : 1));
        case kClientHello:
            core_.noteClient(client);
            return now(emptyReply(type, id, 0));
        default:  // 24, 25: unregister the poll whose handle the client holds in its result
            return now(emptyReply(type, id, core_.unregisterPoll(client, m.p1, m.p2) ? 0 : 1));
    }
}

std::vector<uint8_t> RequestDispatcher::noticePacket(const Notice& notice) {
    ipc::IPCSimpleMessage message(kNotice, notice.p1, notice.p2);
    message.SetKind(FrameKind::Notice);
    return message.Pack();
}

std::vector<uint8_t> RequestDispatcher::updatePacket(const PollUpdate& update) {
    const auto list = toList(update.list);
    IPCListUpdateMsg message(update.cookie, uint16_t(update.list.header.tag & 0xFFFF), list.get());
    message.SetKind(FrameKind::Notice);
    return message.Pack();
}

ControlOutcome handleControl(ServerCore& core, const ipc::Packet& request) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    ControlOutcome outcome;
    if (type != kControlCommand) {
        outcome.refusal = "control type " + std::to_string(type) + " unknown";
        outcome.reply = ipc::EncodeErrorPacket(type, id, ErrorCode::UnknownType, outcome.refusal);
        return outcome;
    }
    ControlRequest command;
    std::string why;
    if (!command.Unpack(request.bytes, &why)) {
        outcome.refusal = "control command refused: " + why;
        outcome.reply = ipc::EncodeErrorPacket(type, id, ErrorCode::MalformedBody, outcome.refusal);
        return outcome;
    }
    const ControlReply reply = core.control(command.text);
    ipc::IPCGetStringResp answer;
    answer.SetType(kControlCommand);
    answer.text = reply.text.substr(0, ipc::IPCGetStringResp::kMaxLength);
    outcome.reply = replyPacket(answer, id, reply.ok ? 0 : 1);
    outcome.notices = reply.notices;
    outcome.shutdown = reply.shutdown;
    return outcome;
}

}  // namespace merix::ferrum
