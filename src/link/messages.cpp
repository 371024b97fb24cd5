#include "link/messages.h"

#include <string>

#include "link/link_description.h"

namespace merix::link {

using ipc::CArkive;

void IPCByteBlockMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    record.Cerealize(ar);
}

void IPCTransferReq::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(cookie);
    ar.Transfer(flags);
    record.Cerealize(ar);
}

void IPCTransferResp::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    record.Cerealize(ar);
}

void IPCRegisterPollReq::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(cookie);
    record.Cerealize(ar);
}

void IPCListUpdateMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(p);
    ar.Transfer(cookie);
    ar.Transfer(tag);
    // The cookie has to be read before the record, since it selects the list the record is
    // attached to. After a failed read the cookie means nothing and is not looked up. Without a
    // resolver the record keeps the list it already has.
    if (ar.IsLoading() && resolver_ && !ar.Failed()) {
        TransferList* list = resolver_(cookie);
        if (!list) {
            ar.Fail("update for unknown list cookie " + std::to_string(cookie));
            // Leaves the record unread, as there is no list for it to go into.
            return;
        }
        record.Attach(list);
    }
    record.Cerealize(ar);
}

void IPCParamMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(x);
    ar.Transfer(y);
}

void IPCItemMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    record.Cerealize(ar);
}

void IPCTripleMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    record.Cerealize(ar);
}

void IPCBlockReq::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(flag);
    record.Cerealize(ar);
}

void IPCBlockResp::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    record.Cerealize(ar);
}

void IPCBlockRegisterReq::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(cookie);
    record.Cerealize(ar);
}

void IPCBlockUpdateMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(cookie);
    ar.Transfer(tag);
    // Same order as for list updates: cookie, then block, then record. An unknown cookie fails the
    // archive before the record is read.
    if (ar.IsLoading() && resolver_ && !ar.Failed()) {
        DataBlock* block = resolver_(cookie);
        if (!block) {
            ar.Fail("update for unknown block cookie " + std::to_string(cookie));
            return;
        }
        record.Attach(block);
    }
    record.Cerealize(ar);
}

void IPCListResultMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(value);
    if (ar.IsLoading() && list_) {
        // The list is changed through OnCommit, not at once. The callback captures `this`, so the
        // message and the list must still exist when it runs.
        ar.OnCommit([this] { list_->result = value; });
    }
}

void IPCValuesMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    // No count is sent, so both sides must agree on the size of the array.
    for (uint32_t& value : values) {
        ar.Transfer(value);
    }
}

void IPCListIndexMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(cookie);
    ar.Transfer(index);
    record.Cerealize(ar);
    if (ar.IsLoading()) {
        // The cookie field of a loaded message becomes the result of the attached list. The list
        // is looked up when the callback runs, and without one nothing is stored.
        ar.OnCommit([this] {
            if (record.List()) {
                record.List()->result = cookie;
            }
        });
    }
}

void IPCListItemMsg::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(connectionId);
    ar.Transfer(cookie);
    ar.Transfer(index);
    ar.Transfer(flagNumber);
    ar.Transfer(value);
    record.Cerealize(ar);
    if (ar.IsLoading()) {
        // As in IPCListIndexMsg, the loaded cookie ends up as the list's result; the message must
        // outlive the callback.
        ar.OnCommit([this] {
            if (record.List()) {
                record.List()->result = cookie;
            }
        });
    }
}

// A type counts as simple unless it is listed here. A new type with its own class needs a case
// here and in CreateMessageForType: without the first it would be created as an IPCSimpleMessage,
// without the second as null. 0 and numbers above kLastType are not simple either.
bool IsSimpleType(uint16_t type) {
    switch (type) {
        case kByteBlock:
        case kByteBlockSend:
        case kTransfer:
        case kTransferResp:
        case kRegisterPoll:
        case kListUpdate:
        case kParam:
        case kItem:
        case kTriple:
        case kBlock:
        case kBlockResp:
        case kBlockRegister:
        case kBlockUpdate:
        case kListResult:
        case kValues:
        case kListIndex:
        case kListItem:
            return false;
        default:
            return type >= 1 && type <= kLastType;
    }
}

// Lists the types that are not requests. Any other number from 1 to kLastType passes, so a new
// type that only answers or notifies must be added here.
bool IsRequestType(uint16_t type) {
    switch (type) {
        case kNotice:
        case kTransferResp:
        case kListUpdate:
        case kTriple:
        case kBlockResp:
        case kBlockUpdate:
        case kListResult:
            return false;
        default:
            return type >= 1 && type <= kLastType;
    }
}

// Returns null for 0 and for numbers above kLastType, so a caller that passes a type from outside
// must check the result.
std::unique_ptr<ipc::IPCMessage> CreateMessageForType(uint16_t type) {
    if (IsSimpleType(type)) {
        return std::make_unique<ipc::IPCSimpleMessage>(type);
    }
    switch (type) {
        case kByteBlock:
            return std::make_unique<IPCByteBlockMsg>();
        case kByteBlockSend:
            return std::make_unique<IPCByteBlockSendMsg>();
        case kTransfer:
            return std::make_unique<IPCTransferReq>();
        case kTransferResp:
            return std::make_unique<IPCTransferResp>();
        case kRegisterPoll:
            return std::make_unique<IPCRegisterPollReq>();
        case kListUpdate:
            return std::make_unique<IPCListUpdateMsg>();
        case kParam:
            return std::make_unique<IPCParamMsg>();
        case kItem:
            return std::make_unique<IPCItemMsg>();
        case kTriple:
            return std::make_unique<IPCTripleMsg>();
        case kBlock:
            return std::make_unique<IPCBlockReq>();
        case kBlockResp:
            return std::make_unique<IPCBlockResp>();
        case kBlockRegister:
            return std::make_unique<IPCBlockRegisterReq>();
        case kBlockUpdate:
            return std::make_unique<IPCBlockUpdateMsg>();
        case kListResult:
            return std::make_unique<IPCListResultMsg>();
        case kValues:
            return std::make_unique<IPCValuesMsg>();
        case kListIndex:
            return std::make_unique<IPCListIndexMsg>();
        case kListItem:
            return std::make_unique<IPCListItemMsg>();
        default:
            return nullptr;
    }
}

uint16_t ReplyTypeFor(uint16_t requestType, uint32_t transferFlags) {
    switch (requestType) {
        case kTransfer:
            return (transferFlags & kTransferConfirmed) ? kListResult : kTransferResp;
        case kRegisterPoll:
            return kListResult;
        case kTripleRequest:
            return kTriple;
        case kBlock:
            return kBlockResp;
        case kByteBlockRequest:
        case kGetConnectionName:
        case kLinkRequest12:
        case kConnectionOp15:
        case kValuesRequest:
        case kDescribeLink:
            return 0;
        default:
            return requestType;
    }
}

bool ReplyHasBody(uint16_t requestType) {
    switch (requestType) {
        case kTransfer:
        case kRegisterPoll:
        case kTripleRequest:
        case kBlock:
        case kByteBlockRequest:
        case kGetConnectionName:
        case kLinkRequest12:
        case kConnectionOp15:
        case kValuesRequest:
        case kDescribeLink:
            return true;
        default:
            return false;
    }
}

}  // namespace merix::link
