// The message catalogue exchanged with the communication server: types 1 to 46.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "ipc/message.h"
#include "link/memory.h"
#include "link/records.h"

namespace merix::link {

// Every type number the program sends or receives. Simple messages (two u32) whose meaning
// lies with the server are named after the link request or connection operation that sends
// them (docs/ipc-protocol.md): link request 14 travels as type 15 and link request 15 as 14.
// Request 44 (describe link) is named in link_description.h.
enum MessageType : uint16_t {
    kOpenConnection = 1,
    kLinkRequest2 = 2,
    kLinkRequest3 = 3,
    kLinkRequest4 = 4,
    kCloseConnection = 5,
    kLinkRequest6 = 6,
    kByteBlockRequest = 7,
    kByteBlock = 8,
    kByteBlockSend = 9,
    kLinkRequest10 = 10,  // link requests 9 and 10
    kGetConnectionName = 11,
    kLinkRequest12 = 12,  // answered with a text
    kLinkRequest13 = 13,
    kLinkRequest15 = 14,
    kLinkRequest14 = 15,
    kAttachConnection = 16,
    kDetachConnection = 17,
    kNotice = 18,
    kClientHello = 19,
    kConnectionOp3 = 20,
    kTransfer = 21,
    kTransferResp = 22,
    kRegisterPoll = 23,
    kConnectionOp7 = 24,  // 7 and 5 end the poll whose handle the list holds in its result
    kConnectionOp5 = 25,
    kListUpdate = 26,
    kConnectionOp15 = 27,  // answered with a text
    kConnectionOp13 = 28,
    kParam = 29,
    kItem = 30,
    kConnectionOp8 = 31,
    kConnectionOp19 = 32,
    kTripleRequest = 33,
    kTriple = 34,
    kBlock = 35,
    kBlockResp = 36,
    kBlockRegister = 37,
    kConnectionOp11 = 38,
    kBlockUpdate = 39,
    kConnectionOp12 = 40,
    kListResult = 41,
    kValuesRequest = 42,
    kValues = 43,
    kListIndex = 45,
    kListItem = 46,
    kLastType = 46,
};

// Transfer flags of type 21.
inline constexpr uint32_t kTransferBusy = 1u << 0;
inline constexpr uint32_t kTransferConfirmed = 1u << 1;

// 8 (type 0 when it answers 7): a byte block, either direction.
class IPCByteBlockMsg : public ipc::IPCMessage {
  public:
    explicit IPCByteBlockMsg(uint16_t type = kByteBlock) : IPCMessage(type) {}
    IPCByteBlockMsg(uint16_t type, ByteBlockRecord record)
        : IPCMessage(type), record(std::move(record)) {}
    void Cerealize(ipc::CArkive& ar) override;
    ByteBlockRecord record;
};

// 9: a byte block sent to the server.
class IPCByteBlockSendMsg : public IPCByteBlockMsg {
  public:
    IPCByteBlockSendMsg() : IPCByteBlockMsg(kByteBlockSend) {}
    explicit IPCByteBlockSendMsg(ByteBlockRecord record)
        : IPCByteBlockMsg(kByteBlockSend, std::move(record)) {}
};

// 21: u32 connectionId, u32 list cookie, u32 transfer flags, ListRecord.
class IPCTransferReq : public ipc::IPCMessage {
  public:
    IPCTransferReq() : IPCMessage(kTransfer) {}
    IPCTransferReq(uint32_t connectionId, TransferList* list, uint32_t flags,
                   ipc::IPCMessage* response)
        : IPCMessage(kTransfer),
          connectionId(connectionId),
          cookie(list ? list->Cookie() : 0),
          flags(flags),
          record(list),
          response_(response) {}
    void Cerealize(ipc::CArkive& ar) override;
    ipc::IPCMessage* GetResponse() override { return response_; }

    uint32_t connectionId = 0;
    uint32_t cookie = 0;
    uint32_t flags = 0;
    ListRecord record;

  private:
    ipc::IPCMessage* response_ = nullptr;
};

// 22: ListRecord (the answer to 21 in normal mode).
class IPCTransferResp : public ipc::IPCMessage {
  public:
    explicit IPCTransferResp(TransferList* list = nullptr)
        : IPCMessage(kTransferResp), record(list) {}
    void Cerealize(ipc::CArkive& ar) override;
    ListRecord record;
};

// 23: u32 connectionId, u32 list cookie, ListRecord.
class IPCRegisterPollReq : public ipc::IPCMessage {
  public:
    IPCRegisterPollReq() : IPCMessage(kRegisterPoll) {}
    IPCRegisterPollReq(uint32_t connectionId, TransferList* list, ipc::IPCMessage* response)
        : IPCMessage(kRegisterPoll),
          connectionId(connectionId),
          cookie(list ? list->Cookie() : 0),
          record(list),
          response_(response) {}
    void Cerealize(ipc::CArkive& ar) override;
    ipc::IPCMessage* GetResponse() override { return response_; }

    uint32_t connectionId = 0;
    uint32_t cookie = 0;
    ListRecord record;

  private:
    ipc::IPCMessage* response_ = nullptr;
};

// Finds the list (or block) an incoming update names; null refuses the update.
using ListResolver = std::function<TransferList*(uint32_t cookie)>;
using BlockResolver = std::function<DataBlock*(uint32_t cookie)>;

// 26 (from the server): u32 p (not used), u32 list cookie, u16 tag, ListRecord. With a resolver
// the record is attached to the list it names before the list body loads; without one a new
// list is created (the sending side builds it from a list).
class IPCListUpdateMsg : public ipc::IPCMessage {
  public:
    explicit IPCListUpdateMsg(ListResolver resolver = {})
        : IPCMessage(kListUpdate), resolver_(std::move(resolver)) {}
    IPCListUpdateMsg(uint32_t cookie, uint16_t tag, TransferList* list)
        : IPCMessage(kListUpdate), cookie(cookie), tag(tag), record(list) {}
    void Cerealize(ipc::CArkive& ar) override;

    uint32_t p = 0;
    uint32_t cookie = 0;
    uint16_t tag = 0;
    ListRecord record;

  private:
    ListResolver resolver_;
};

// 29: u32 connectionId, u8 x, u32 y.
class IPCParamMsg : public ipc::IPCMessage {
  public:
    IPCParamMsg(uint32_t connectionId = 0, uint8_t x = 0, uint32_t y = 0)
        : IPCMessage(kParam), connectionId(connectionId), x(x), y(y) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId;
    uint8_t x;
    uint32_t y;
};

// 30: u32 connectionId, ItemRecord.
class IPCItemMsg : public ipc::IPCMessage {
  public:
    IPCItemMsg() : IPCMessage(kItem) {}
    IPCItemMsg(uint32_t connectionId, MemoryItem* item)
        : IPCMessage(kItem), connectionId(connectionId), record(item) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId = 0;
    ItemRecord record;
};

// 34: u32 connectionId, TripleRecord (the answer to 33).
class IPCTripleMsg : public ipc::IPCMessage {
  public:
    IPCTripleMsg() : IPCMessage(kTriple) {}
    IPCTripleMsg(uint32_t* a, uint32_t* b, uint32_t* c) : IPCMessage(kTriple), record(a, b, c) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId = 0;
    TripleRecord record;
};

// 35: u32 connectionId, u32 flag, BlockRecord.
class IPCBlockReq : public ipc::IPCMessage {
  public:
    IPCBlockReq() : IPCMessage(kBlock) {}
    IPCBlockReq(uint32_t connectionId, uint32_t flag, DataBlock* block, ipc::IPCMessage* response)
        : IPCMessage(kBlock),
          connectionId(connectionId),
          flag(flag),
          record(block),
          response_(response) {}
    void Cerealize(ipc::CArkive& ar) override;
    ipc::IPCMessage* GetResponse() override { return response_; }
    uint32_t connectionId = 0;
    uint32_t flag = 0;
    BlockRecord record;

  private:
    ipc::IPCMessage* response_ = nullptr;
};

// 36: BlockRecord (the answer to 35).
class IPCBlockResp : public ipc::IPCMessage {
  public:
    explicit IPCBlockResp(DataBlock* block = nullptr) : IPCMessage(kBlockResp), record(block) {}
    void Cerealize(ipc::CArkive& ar) override;
    BlockRecord record;
};

// 37: u32 connectionId, u32 block cookie, BlockRecord.
class IPCBlockRegisterReq : public ipc::IPCMessage {
  public:
    IPCBlockRegisterReq() : IPCMessage(kBlockRegister) {}
    IPCBlockRegisterReq(uint32_t connectionId, DataBlock* block)
        : IPCMessage(kBlockRegister),
          connectionId(connectionId),
          cookie(block ? block->Cookie() : 0),
          record(block) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId = 0;
    uint32_t cookie = 0;
    BlockRecord record;
};

// 39 (from the server): u32 block cookie, u16 tag, BlockRecord; resolved like 26.
class IPCBlockUpdateMsg : public ipc::IPCMessage {
  public:
    explicit IPCBlockUpdateMsg(BlockResolver resolver = {})
        : IPCMessage(kBlockUpdate), resolver_(std::move(resolver)) {}
    IPCBlockUpdateMsg(uint32_t cookie, uint16_t tag, DataBlock* block)
        : IPCMessage(kBlockUpdate), cookie(cookie), tag(tag), record(block) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t cookie = 0;
    uint16_t tag = 0;
    BlockRecord record;

  private:
    BlockResolver resolver_;
};

// 41: u32 result (the answer to 21 in confirmed mode and to 23). Bound to a list, loading
// writes the value into the list's result.
class IPCListResultMsg : public ipc::IPCMessage {
  public:
    explicit IPCListResultMsg(TransferList* list = nullptr, uint32_t value = 0)
        : IPCMessage(kListResult), value(value), list_(list) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t value;

  private:
    TransferList* list_;
};

// 43 (type 0 when it answers 42): three u32, either direction.
class IPCValuesMsg : public ipc::IPCMessage {
  public:
    explicit IPCValuesMsg(uint16_t type = kValues) : IPCMessage(type) {}
    void Cerealize(ipc::CArkive& ar) override;
    std::array<uint32_t, 3> values{};
};

// 45: u32 connectionId, u32 list cookie, u16 item index, ListRecord. Loading copies the cookie
// field into the list's result.
class IPCListIndexMsg : public ipc::IPCMessage {
  public:
    IPCListIndexMsg() : IPCMessage(kListIndex) {}
    IPCListIndexMsg(uint32_t connectionId, TransferList* list, uint16_t index)
        : IPCMessage(kListIndex),
          connectionId(connectionId),
          cookie(list ? list->Cookie() : 0),
          index(index),
          record(list) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId = 0;
    uint32_t cookie = 0;
    uint16_t index = 0;
    ListRecord record;
};

// 46: u32 connectionId, u32 list cookie, u16 item index, u16 flag number (1-3), u32 value,
// ListRecord. Loading copies the cookie field into the list's result.
class IPCListItemMsg : public ipc::IPCMessage {
  public:
    IPCListItemMsg() : IPCMessage(kListItem) {}
    IPCListItemMsg(uint32_t connectionId, TransferList* list, uint16_t index, uint16_t flagNumber,
                   uint32_t value)
        : IPCMessage(kListItem),
          connectionId(connectionId),
          cookie(list ? list->Cookie() : 0),
          index(index),
          flagNumber(flagNumber),
          value(value),
          record(list) {}
    void Cerealize(ipc::CArkive& ar) override;
    uint32_t connectionId = 0;
    uint32_t cookie = 0;
    uint16_t index = 0;
    uint16_t flagNumber = 0;
    uint32_t value = 0;
    ListRecord record;
};

// True for the types whose body is two u32 (p1, p2).
bool IsSimpleType(uint16_t type);
// True for the types a client may send as a request (everything of 1 to 46 except the server's
// own notices and answers: 18, 22, 26, 34, 36, 39, 41).
bool IsRequestType(uint16_t type);
// A message object that a received packet of `type` loads into (records creating their
// objects); null for a type outside the catalogue.
std::unique_ptr<ipc::IPCMessage> CreateMessageForType(uint16_t type);
// The type of the reply frame that answers a request: the answer's own type where the request
// names one (22 or 41 for 21 depending on `transferFlags`, 41 for 23, 34 for 33, 36 for 35, 0 for
// 7, 11, 12, 27, 42, 44), else the request's type with an empty body.
uint16_t ReplyTypeFor(uint16_t requestType, uint32_t transferFlags = 0);
// Whether the reply to a request carries a body (a response object).
bool ReplyHasBody(uint16_t requestType);

}  // namespace merix::link
