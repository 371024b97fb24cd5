/*
 * Routes each request by its type: transfers, poll registrations and connection requests reach the
 * server core, while the other served types are parsed and given a zero answer. A handler returns
 * none when the body does not load, and handle() turns that into an error frame; requests the core
 * turns down get ordinary replies with a result code. A transfer without latency is served at once
 * in buffers the dispatcher reuses. With latency, or when the user must pick a link, the answer
 * carries a closure that runs later and holds the core by reference, so the core must outlive it.
 */
#include "ferrum/request_dispatcher.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "link/link_description.h"
#include "link/memory.h"
#include "link/messages.h"
#include "link/records.h"

namespace merix::ferrum {

namespace {

using ipc::ErrorCode;
using ipc::FrameKind;
using namespace merix::link;

// Marks the message as the reply to request `requestId` and packs it. `storage` is moved into Pack
// so that the buffer of an earlier packet can serve again; callers without one leave the empty
// default.
std::vector<uint8_t> replyPacket(ipc::IPCMessage& message, uint32_t requestId, uint32_t result,
                                 std::vector<uint8_t> storage = {}) {
    message.SetKind(FrameKind::Reply);
    message.SetRequestId(requestId);
    message.SetResult(result);
    return message.Pack(std::move(storage));
}

// Answers with a header and no body, for requests whose whole answer fits in the result field.
std::vector<uint8_t> emptyReply(uint16_t type, uint32_t requestId, uint32_t result) {
    return ipc::EncodePacket({type, FrameKind::Reply, requestId, result}, {});
}

// An answer that is ready now.
Answer now(std::vector<uint8_t> packet) {
    // delayMs stays 0 and `produce` stays empty, so take() moves this packet out.
    Answer answer;
    answer.packet = std::move(packet);
    return answer;
}

template <class Message>
bool load(Message& message, const ipc::Packet& packet, std::string& why) {
    return message.Unpack(packet.bytes, &why);
}

// Fills `data` from `list`, in the storage `data` already has.
void fillData(const TransferList& list, TransferListData& data) {
    // The core sees just the kSentFlags bits of the list's flags; the rest are masked off here.
    data.header = ListHeader{list.tag,
                             list.info1,
                             list.info2,
                             list.info3,
                             list.info4,
                             list.info5,
                             uint8_t(list.flags & TransferList::kSentFlags)};
    // resize() keeps the items already there together with their byte vectors, and assign() below
    // refills those, so a list shaped like the last one needs no new memory.
    data.items.resize(list.Size());
    for (size_t i = 0; i < list.Size(); ++i) {
        const MemoryItem& item = *list.Item(i);
        const auto bytes = item.Data();
        ListItem& out = data.items[i];
        out.access.area = item.area;
        out.access.address = item.address;
        out.access.count = item.count;
        out.access.data.assign(bytes.begin(), bytes.end());
        out.reserved = item.reserved;
        out.status = item.status;
        out.code = item.code;
        out.mark = item.mark;
        // flagsValue packs two fields: flags in the low 4 bits and a value in the upper 12. 0x1234
        // splits into flagBits 0x4 and value 0x123.
        out.flagBits = uint8_t(item.flagsValue & 0xF);
        out.value = uint16_t(item.flagsValue >> 4);
    }
}

TransferListData toData(const TransferList& list) {
    TransferListData data;
    fillData(list, data);
    return data;
}

// Writes the served list into `list`, which holds as many items; an item's buffer is made anew
// only when the served data does not fit it.
void storeData(const TransferListData& data, TransferList& list) {
    list.tag = data.header.tag;
    list.info1 = data.header.info1;
    list.info2 = data.header.info2;
    list.info3 = data.header.info3;
    list.info4 = data.header.info4;
    list.info5 = data.header.info5;
    list.flags = data.header.flags;
    for (size_t i = 0; i < data.items.size(); ++i) {
        const ListItem& in = data.items[i];
        MemoryItem& item = *list.Item(i);
        const auto size = uint16_t(in.access.data.size());
        // Room is settled before the copy below, as std::copy does not check its destination. A
        // buffer the item does not own is replaced even when it is large enough, so served data is
        // not written into memory that belongs to someone else.
        if (size > item.Capacity() || !item.OwnsBuffer())
            item.ResetOwnedBuffer(size);
        item.area = in.access.area;
        item.address = in.access.address;
        item.count = in.access.count;
        item.byteSize = size;
        std::copy(in.access.data.begin(), in.access.data.end(), item.Data().begin());
        item.reserved = in.reserved;
        item.status = in.status;
        item.code = in.code;
        item.mark = in.mark;
        // Reverses the split made in fillData: 0x4 | (0x123 << 4) gives 0x1234 again. The cast
        // keeps 16 bits, so a value above 0xFFF would lose its top bits.
        item.flagsValue = uint16_t((in.flagBits & 0xF) | (in.value << 4));
    }
}

// Builds a list that owns its items, for data that has no loaded request behind it. Bit 0 of the
// flags marks a write list and goes to the constructor.
std::unique_ptr<TransferList> toList(const TransferListData& data) {
    auto list = std::make_unique<TransferList>((data.header.flags & 1) != 0, nullptr, nullptr,
                                               data.header.tag);
    // storeData dereferences list.Item(i) for each data item, so the empty items must be in place
    // before it runs.
    for (size_t i = 0; i < data.items.size(); ++i)
        list->Append(std::make_unique<MemoryItem>());
    storeData(data, *list);
    return list;
}

// A transfer request as the core serves it (`list`), with the list it was loaded into: the reply
// is packed from that list once the served data is back in it.
struct TransferRequest {
    uint32_t connectionId = 0;
    uint32_t flags = 0;
    TransferListData list;
    // Shared rather than unique because the closure that holds this struct goes into a
    // std::function, which requires a copyable target.
    std::shared_ptr<TransferList> loaded;
};

// Serves the transfer and packs its reply: the list with the read data (type 22), or for a
// confirmed transfer only the result (type 41).
std::vector<uint8_t> serveTransfer(ServerCore& core, ClientId client, uint32_t requestId,
                                   uint32_t connectionId, uint32_t flags, TransferListData& list,
                                   TransferList& loaded, std::vector<uint8_t> storage = {}) {
    // The core works in place: after this call `list` holds the data read, the status of each
    // item, and the result in info1.
    const uint32_t result = core.transfer(client, connectionId, list);
    // A confirmed transfer skips storeData: its reply carries no items, so `loaded` may stay as
    // the request left it.
    if (flags & kTransferConfirmed) {
        IPCListResultMsg resp(nullptr, result);
        return replyPacket(resp, requestId, result, std::move(storage));
    }
    storeData(list, loaded);
    IPCTransferResp resp(&loaded);
    return replyPacket(resp, requestId, result, std::move(storage));
}

// Loads a request of a type the server gives no meaning and answers it neutrally: result 0
// and the zero body of the reply's shape. None when the body does not load.
std::optional<Answer> neutral(const ipc::Packet& request, std::string& why) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    // Loading serves as a check that the body is readable. auto&& takes both the temporaries
    // below, which are dropped at once, and the named `simple`.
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
    // Types not answered above are read as the plain body of p1 and p2. A type that IsRequestType
    // admits but no case names also ends here and gets an empty reply with result 0.
    ipc::IPCSimpleMessage simple;
    if (!loaded(simple))
        return std::nullopt;
    switch (type) {
        case kByteBlockRequest: {
            IPCByteBlockMsg resp(0);
            return now(replyPacket(resp, id, 0));
        }
        case kLinkRequest12:
        case kConnectionOp15: {
            ipc::IPCGetStringResp resp;
            return now(replyPacket(resp, id, 0));
        }
        case kTripleRequest: {
            uint32_t a = 0, b = 0, c = 0;
            IPCTripleMsg resp(&a, &b, &c);
            // The connection id is echoed from the request; the three values stay 0.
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

// The requests on connections and links whose body is two u32 (p1, p2).
bool isConnectionRequest(uint16_t type) {
    // A type added here needs its own case in connectionRequest too, whose default branch takes
    // whatever is left as the end of a poll.
    switch (type) {
        case kOpenConnection:
        case kCloseConnection:
        case kGetConnectionName:
        case kAttachConnection:
        case kDetachConnection:
        case kClientHello:
        case kDescribeLink:
        case kConnectionOp7:
        case kConnectionOp5:
            return true;
        default:
            return false;
    }
}

}  // namespace

Answer RequestDispatcher::handle(ClientId client, const ipc::Packet& request) {
    const uint16_t type = request.header.type;
    // neutral() answers result 0 to whatever type reaches it with a body that loads, so unserved
    // types have to be turned away before the routing below.
    if (!IsRequestType(type)) {
        return refusal(request, ErrorCode::UnknownType,
                       "type " + std::to_string(type) + " is not a request the server serves");
    }
    std::string why;
    std::optional<Answer> answer;
    if (type == kTransfer) {
        answer = transfer(client, request, why);
    } else if (type == kRegisterPoll) {
        answer = registerPoll(client, request, why);
    } else if (isConnectionRequest(type)) {
        answer = connectionRequest(client, request, why);
    } else {
        answer = neutral(request, why);
    }
    // The handlers return none in one case, a body that does not load, and `why` then holds the
    // reason.
    if (!answer) {
        return refusal(request, ErrorCode::MalformedBody,
                       "body of type " + std::to_string(type) + " refused: " + why);
    }
    return std::move(*answer);
}

Answer RequestDispatcher::refusal(const ipc::Packet& request, ErrorCode code,
                                  const std::string& reason) {
    // The error frame repeats the type and id of the request, so that the client can match it to
    // what it sent.
    Answer answer =
        now(ipc::EncodeErrorPacket(request.header.type, request.header.requestId, code, reason));
    answer.refusal = reason;
    return answer;
}

std::optional<Answer> RequestDispatcher::transfer(ClientId client, const ipc::Packet& request,
                                                  std::string& why) {
    // The request message and its list are the dispatcher's, loaded afresh into the storage of
    // the last transfer.
    IPCTransferReq& message = transferReq_;
    message.record.Attach(nullptr);
    if (!load(message, request, why)) {
        return std::nullopt;
    }
    const uint32_t id = request.header.requestId;
    Answer answer;
    // An unknown connection has latency 0, so it takes the immediate path and gets its refusal
    // without a wait.
    answer.delayMs = core_.latencyOf(client, message.connectionId);
    if (answer.delayMs == 0) {
        // Served now: the list's storage of the last transfer serves this one.
        fillData(*message.record.List(), served_);
        // Moving replyStorage_ out leaves it without its buffer until recycle() hands a sent
        // packet back.
        answer.packet = serveTransfer(core_, client, id, message.connectionId, message.flags,
                                      served_, *message.record.List(), std::move(replyStorage_));
        return answer;
    }
    // Served when the PLC answers: the request keeps its own list until then.
    TransferRequest req{message.connectionId, message.flags, toData(*message.record.List()),
                        message.record.Release()};
    // The closure owns its list because served_ and transferReq_ are reused by transfers that
    // arrive during the wait. The connection is looked up again when the closure runs, so one
    // closed in the meantime yields kUnknownConnection. `mutable` is needed since serving changes
    // the captured list, and for the same reason it is to be called once.
    answer.produce = [&core = core_, client, id, req = std::move(req)]() mutable {
        return serveTransfer(core, client, id, req.connectionId, req.flags, req.list, *req.loaded);
    };
    return answer;
}

std::optional<Answer> RequestDispatcher::registerPoll(ClientId client, const ipc::Packet& request,
                                                      std::string& why) {
    IPCRegisterPollReq req;
    if (!load(req, request, why)) {
        return std::nullopt;
    }
    // The core gets a list of its own, since the poll outlives this request. Handle 0 means
    // refused and still goes back as an ordinary reply.
    const uint32_t handle =
        core_.registerPoll(client, req.connectionId, req.cookie, toData(*req.record.List()));
    IPCListResultMsg resp(nullptr, handle);
    Answer answer = now(replyPacket(resp, request.header.requestId, handle));
    // A registered poll has its first data waiting in the core as unsent; a refused one has
    // nothing to send.
    answer.updatesFollow = handle != 0;
    return answer;
}

std::optional<Answer> RequestDispatcher::connectionRequest(ClientId client,
                                                           const ipc::Packet& request,
                                                           std::string& why) {
    const uint16_t type = request.header.type;
    const uint32_t id = request.header.requestId;
    ipc::IPCSimpleMessage m;
    if (!load(m, request, why)) {
        return std::nullopt;
    }
    // Result conventions differ by request: opening and describing return a number with 0 for
    // failure, the name request returns 1 when found, and the others return 0 for success and 1
    // for failure, the reverse of what the core returns.
    switch (type) {
        case kOpenConnection:
            return openConnection(client, id, m.p1, m.p2);
        case kDescribeLink: {
            ipc::IPCGetStringResp resp;
            // Links count from 1 in the request and from 0 in the core. With two links, p1 = 2
            // describes index 1, while 0 and 3 get an empty text and result 0. The check also
            // keeps describeLink from throwing on a bad index.
            const bool known = m.p1 >= 1 && m.p1 <= core_.linkCount();
            if (known)
                resp.text = FormatLinkDescription(core_.describeLink(m.p1 - 1))
                                .substr(0, ipc::IPCGetStringResp::kMaxLength);
            return now(replyPacket(resp, id, known ? m.p1 : 0));
        }
        // The connection id is in p2 here; the name, attach and detach requests have it in p1.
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
        default:  // kConnectionOp7, kConnectionOp5: the poll whose handle the client holds
            return now(emptyReply(type, id, core_.unregisterPoll(client, m.p1, m.p2) ? 0 : 1));
    }
}

Answer RequestDispatcher::openConnection(ClientId client, uint32_t requestId, uint32_t owner,
                                         uint32_t option) {
    const OpenPlan plan = core_.planOpen(option);
    // Nothing is opened until the user has picked. A cancelled choice passes 0, and the client
    // then gets result 0, just as for a refused opening.
    if (plan.kind == OpenPlan::Kind::Ask) {
        Answer answer;
        answer.choice = LinkChoice{
            owner, plan.link, [&core = core_, client, requestId](uint32_t c) {
                return emptyReply(kOpenConnection, requestId, core.openChosen(client, c));
            }};
        return answer;
    }
    // A refused option gets a normal reply with connection 0, which openConnection does not hand
    // out as an id.
    const uint32_t opened =
        plan.kind == OpenPlan::Kind::Open ? core_.openConnection(client, plan.link) : 0;
    return now(emptyReply(kOpenConnection, requestId, opened));
}

std::vector<uint8_t> RequestDispatcher::noticePacket(const Notice& notice) {
    ipc::IPCSimpleMessage message(kNotice, notice.p1, notice.p2);
    message.SetKind(FrameKind::Notice);
    return message.Pack();
}

std::vector<uint8_t> RequestDispatcher::updatePacket(const PollUpdate& update) {
    // The message is given a raw pointer, so the list is held here until Pack has run.
    const auto list = toList(update.list);
    // The field takes the low 16 bits of the tag: 0x12345 goes out as 0x2345.
    IPCListUpdateMsg message(update.cookie, uint16_t(update.list.header.tag & 0xFFFF), list.get());
    message.SetKind(FrameKind::Notice);
    return message.Pack();
}

// Serves the control channel, which knows a single request type. `refusal` is set when the packet
// itself cannot be served; a readable command that the core turns down leaves it empty and is
// answered with result 1 and the reason as text.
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
    // The string reply class also serves the request channel, so its type has to be set to that of
    // the control request.
    answer.SetType(kControlCommand);
    answer.text = reply.text.substr(0, ipc::IPCGetStringResp::kMaxLength);
    outcome.reply = replyPacket(answer, id, reply.ok ? 0 : 1);
    outcome.notices = reply.notices;
    outcome.shutdown = reply.shutdown;
    return outcome;
}

}  // namespace merix::ferrum
