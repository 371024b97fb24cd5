#include "ferrum/request_dispatcher.h"

#include <memory>

#include "link/link_description.h"
#include "link/memory.h"
#include "link/messages.h"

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

// An answer that is ready now; `produce` hands its packet over (it runs once).
Answer now(std::vector<uint8_t> packet) {
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(packet));
    return Answer{0, [shared] { return std::move(*shared); }, {}, std::nullopt};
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

// Loads a request of a type the server gives no meaning and answers it neutrally: result 0
// and the zero body of the reply's shape.
Answer neutral(const ipc::Packet& request, std::string& why) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    auto loaded = [&](auto&& message) { return load(message, request, why); };
    switch (type) {
        case kByteBlock:
            return loaded(IPCByteBlockMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kByteBlockSend:
            return loaded(IPCByteBlockSendMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kParam:
            return loaded(IPCParamMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kItem:
            return loaded(IPCItemMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kBlock: {
            if (!loaded(IPCBlockReq()))
                return {};
            DataBlock zero;
            IPCBlockResp resp(&zero);
            return now(replyPacket(resp, id, 0));
        }
        case kBlockRegister:
            return loaded(IPCBlockRegisterReq()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kValues:
            return loaded(IPCValuesMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kListIndex:
            return loaded(IPCListIndexMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        case kListItem:
            return loaded(IPCListItemMsg()) ? now(emptyReply(type, id, 0)) : Answer{};
        default:
            break;
    }
    ipc::IPCSimpleMessage simple;
    if (!loaded(simple))
        return {};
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
            auto req = std::make_shared<IPCTransferReq>();
            if (!load(*req, request, why))
                return malformed();
            if (!req->record.List())
                return refuse(ErrorCode::MalformedBody, "transfer without list");
            ServerCore& core = core_;
            Answer answer;
            answer.delayMs = core.latencyOf(client, req->connectionId);
            answer.produce = [&core, client, req, id] {
                TransferListData data = toData(*req->record.List());
                const uint32_t result = core.transfer(client, req->connectionId, data);
                if (req->flags & kTransferConfirmed) {
                    IPCListResultMsg resp(nullptr, result);
                    return replyPacket(resp, id, result);
                }
                const auto list = toList(data);
                IPCTransferResp resp(list.get());
                return replyPacket(resp, id, result);
            };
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
            return now(replyPacket(resp, id, handle));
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
            Answer answer = neutral(request, why);
            return answer.produce ? answer : malformed();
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
