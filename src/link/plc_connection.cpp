#include "link/plc_connection.h"

#include "link/messages.h"

namespace merix::link {

using ipc::IPCSimpleMessage;

// The link is used here, so it must still be alive. Setting either link or connectionId to zero
// beforehand skips the goodbye.
PlcConnection::~PlcConnection() {
    if (link && connectionId != 0) {
        IPCSimpleMessage goodbye(kDetachConnection, connectionId, 0);
        link->SendSyncMessage(goodbye);
    }
}

// Puts the connection id in p1 and the caller's value in p2. A null link and a missing reply both
// give kNoReply, so callers cannot tell them apart.
uint32_t PlcConnection::Simple(uint16_t type, uint32_t p2, bool semiSync) {
    if (!link) {
        return kNoReply;
    }
    IPCSimpleMessage message(type, connectionId, p2);
    const auto result =
        semiSync ? link->SendSemiSyncMessage(message) : link->SendSyncMessage(message);
    return result.value_or(kNoReply);
}

// Both fields are set before the call because Simple reads them. The reply is dropped, so the
// return value says nothing about whether the server answered.
int PlcConnection::Attach(ServerLink* newLink, uint32_t newConnectionId) {
    link = newLink;
    connectionId = newConnectionId;
    Simple(kAttachConnection, 0, false);
    return 1;
}

uint32_t PlcConnection::Operation2(uint32_t a) {
    if (!link) {
        return kNoReply;
    }
    // The order is the reverse of Simple's: a goes first and the connection id second, which is
    // why the message is built by hand.
    IPCSimpleMessage message(kCloseConnection, a, connectionId);
    return link->SendSemiSyncMessage(message).value_or(kNoReply);
}

uint32_t PlcConnection::Operation3(uint16_t b) {
    return Simple(kConnectionOp3, b, false);
}

uint32_t PlcConnection::Transfer(TransferList* list, uint32_t flags) {
    const bool confirmed = flags & kTransferConfirmed;
    if (!link || !list) {
        // Zero means failure in confirmed mode but success in normal mode, so the value for
        // "nothing sent" has to depend on the mode.
        return confirmed ? 0 : kNoReply;
    }
    const bool busy = flags & kTransferBusy;
    if (busy) {
        link->ShowBusy(true);
    }
    link->RememberList(list);
    uint32_t outcome;
    if (confirmed) {
        // Confirmed mode expects only a result number, which loading writes into list->result.
        // Normal mode expects a whole list, loaded back into the same list the request was built
        // from.
        IPCListResultMsg response(list);
        IPCTransferReq request(connectionId, list, flags, &response);
        const auto result = link->SendSyncMessage(request);
        // The reply is tested first because list->result may still hold a nonzero value from an
        // earlier call.
        outcome = result && list->result != 0 ? 1 : 0;
    } else {
        IPCTransferResp response(list);
        IPCTransferReq request(connectionId, list, flags, &response);
        outcome = link->SendSemiSyncMessage(request).value_or(kNoReply);
    }
    // Both branches come through here, which keeps the two ShowBusy calls paired. An early return
    // added above would leave the busy display on.
    if (busy) {
        link->ShowBusy(false);
    }
    return outcome;
}

uint32_t PlcConnection::Operation5(TransferList* list) {
    return Simple(kConnectionOp5, list ? list->result : 0, false);
}

// Works like a confirmed Transfer: the answer lands in list->result, and only a reply with a
// nonzero result counts as registered.
int PlcConnection::RegisterPoll(TransferList* list) {
    if (!link || !list) {
        return 0;
    }
    link->RememberList(list);
    IPCListResultMsg response(list);
    IPCRegisterPollReq request(connectionId, list, &response);
    const auto result = link->SendSyncMessage(request);
    return result && list->result != 0 ? 1 : 0;
}

uint32_t PlcConnection::Operation7(TransferList* list) {
    return Simple(kConnectionOp7, list ? list->result : 0, false);
}

uint32_t PlcConnection::Operation8(bool on, bool busy) {
    if (!link) {
        return kNoReply;
    }
    if (busy) {
        link->ShowBusy(true);
    }
    const uint32_t p2 = busy ? (on ? 3 : 2) : (on ? 1 : 0);
    const uint32_t result = Simple(kConnectionOp8, p2, true);
    if (busy) {
        link->ShowBusy(false);
    }
    return result;
}

uint32_t PlcConnection::TransferBlock(DataBlock* block, bool busy) {
    if (!link || !block) {
        return 0;
    }
    if (busy) {
        link->ShowBusy(true);
    }
    link->RememberBlock(block);
    IPCBlockResp response(block);
    IPCBlockReq request(connectionId, busy ? 1 : 0, block, &response);
    link->SendSemiSyncMessage(request);
    if (busy) {
        link->ShowBusy(false);
    }
    // The reply's own result is not used. Loading the response overwrites lastValue, and with no
    // reply it keeps what it held before the call.
    return block->lastValue;
}

int PlcConnection::RegisterBlock(DataBlock* block) {
    if (!link || !block) {
        return 0;
    }
    link->RememberBlock(block);
    IPCBlockRegisterReq request(connectionId, block);
    // The handle comes from the reply's result, not from a response body as in RegisterPoll.
    // Without a reply the handle stays as it was.
    if (const auto result = link->SendSyncMessage(request)) {
        block->handle = *result;
    }
    return block->handle != 0 ? 1 : 0;
}

uint32_t PlcConnection::Operation11(DataBlock* block) {
    return Simple(kConnectionOp11, block ? block->handle : 0, false);
}

uint32_t PlcConnection::Operation12(uint16_t b) {
    return Simple(kConnectionOp12, b, false);
}
uint32_t PlcConnection::Operation13(uint16_t b) {
    return Simple(kConnectionOp13, b, false);
}

uint32_t PlcConnection::SendParam(uint8_t x, uint32_t y) {
    if (!link) {
        return kNoReply;
    }
    IPCParamMsg message(connectionId, x, y);
    return link->SendSyncMessage(message).value_or(kNoReply);
}

uint32_t PlcConnection::Operation15(uint32_t a, char* destination, size_t length) {
    if (!link) {
        BoundedCopy({}, destination, length);
        return 0;
    }
    ipc::IPCGetStringResp response;
    ipc::IPCSimpleRequest request(kConnectionOp15, connectionId, a, &response);
    const auto result = link->SendSyncMessage(request);
    BoundedCopy(response.text, destination, length);
    return result.value_or(0);
}

uint32_t PlcConnection::GetConnectionName(char* destination, size_t length) {
    if (!link) {
        BoundedCopy({}, destination, length);
        return 0;
    }
    return link->GetConnectionName(connectionId, destination, length);
}

uint32_t PlcConnection::Operation17(char* destination, size_t length) {
    if (!link) {
        BoundedCopy({}, destination, length);
        return 0;
    }
    return link->Request12(connectionId, destination, length);
}

uint32_t PlcConnection::SendItem(MemoryItem* item) {
    if (!link) {
        return kNoReply;
    }
    IPCItemMsg message(connectionId, item);
    return link->SendSyncMessage(message).value_or(kNoReply);
}

uint32_t PlcConnection::Operation19() {
    return Simple(kConnectionOp19, 0, false);
}

uint32_t PlcConnection::Operation20(uint32_t a, uint32_t* v1, uint32_t* v2, uint32_t* v3) {
    if (!link) {
        return kNoReply;
    }
    // Null output pointers are allowed: the record puts a slot of its own in place of each one.
    IPCTripleMsg response(v1, v2, v3);
    ipc::IPCSimpleRequest request(kTripleRequest, connectionId, a, &response);
    return link->SendSyncMessage(request).value_or(kNoReply);
}

// The list and the item are checked before the link, so -1 and -2 are returned even when no link
// is set.
int PlcConnection::SendItemIndex(TransferList* list, MemoryItem* item) {
    if (!list) {
        return -1;
    }
    const auto index = list->IndexOf(item);
    if (!index) {
        return -2;
    }
    if (!link) {
        return static_cast<int>(kNoReply);
    }
    link->RememberList(list);
    IPCListIndexMsg message(connectionId, list, static_cast<uint16_t>(*index));
    return static_cast<int>(link->SendSemiSyncMessage(message).value_or(kNoReply));
}

int PlcConnection::SetItemFlag(int flag, TransferList* list, MemoryItem* item, bool on) {
    if (!item) {
        return 0;
    }
    // The flag changes locally before any other check, so a return of 0 can still mean that the
    // item was changed, only that nothing was posted.
    item->SetFlag(flag, on);
    if (!list || !link) {
        return 0;
    }
    const auto index = list->IndexOf(item);
    if (!index) {
        return 0;
    }
    link->RememberList(list);
    // The message goes on the heap because it outlives this call. It holds a pointer to the list,
    // not a copy, so the list must stay alive until the message has been stored, and it is stored
    // with the contents it has at that moment.
    link->PostDeferred(std::make_unique<IPCListItemMsg>(connectionId, list,
                                                        static_cast<uint16_t>(*index),
                                                        static_cast<uint16_t>(flag), on ? 1 : 0));
    return 1;
}

int PlcConnection::SetItemFlag1(TransferList* list, MemoryItem* item, bool on) {
    return SetItemFlag(1, list, item, on);
}
int PlcConnection::SetItemFlag2(TransferList* list, MemoryItem* item, bool on) {
    return SetItemFlag(2, list, item, on);
}
int PlcConnection::SetItemFlag3(TransferList* list, MemoryItem* item, bool on) {
    return SetItemFlag(3, list, item, on);
}

}  // namespace merix::link
