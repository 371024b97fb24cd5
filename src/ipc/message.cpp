/*
 * Loads and stores messages through a single Cerealize per class, which serves both directions so
 * that the field order cannot differ between them. Pack and Unpack set up the archive and call it;
 * an override runs the base part first, then its own fields.
 */
#include "ipc/message.h"

#include <algorithm>

namespace merix::ipc {

namespace {
// Most packets are smaller: packing them allocates once instead of growing byte by byte.
constexpr size_t kPackReserve = 256;
}  // namespace

bool IsValidFrameKind(uint8_t kind) {
    // Relies on the kinds being consecutive, from Request (1) to Error (4).
    return kind >= static_cast<uint8_t>(FrameKind::Request) &&
           kind <= static_cast<uint8_t>(FrameKind::Error);
}

void IPCMessage::Cerealize(CArkive& ar) {
    ar.Transfer(type_);
    // Goes through a local, so an unknown value never reaches kind_.
    uint8_t kind = static_cast<uint8_t>(kind_);
    ar.Transfer(kind);
    uint8_t reserved = 0;
    ar.Transfer(reserved);
    ar.Transfer(requestId_);
    ar.Transfer(result_);
    if (ar.IsLoading() && !ar.Failed()) {
        if (!IsValidFrameKind(kind)) {
            ar.Fail("unknown frame kind " + std::to_string(kind));
        } else if (reserved != 0) {
            ar.Fail("reserved header byte is not zero");
        } else {
            kind_ = static_cast<FrameKind>(kind);
        }
    }
}

bool IPCMessage::Unpack(const uint8_t* packet, size_t length, std::string* reason) {
    // A null packet counts as empty, whatever length says.
    CArkive ar(std::span<const uint8_t>(packet, packet ? length : 0));
    Cerealize(ar);
    // Skipped after a failure, so the first reason is the one reported.
    if (!ar.Failed() && !ar.AtEnd()) {
        ar.Fail("body is longer than the message of type " + std::to_string(type_));
    }
    const bool ok = ar.Commit();
    if (!ok && reason) {
        *reason = ar.FailReason();
    }
    return ok;
}

std::vector<uint8_t> IPCMessage::Pack(std::vector<uint8_t> storage) {
    CArkive ar;
    ar.StoreIn(std::move(storage));
    ar.Reserve(kPackReserve);
    Cerealize(ar);
    return ar.TakeBuffer();
}

void IPCSimpleMessage::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    ar.Transfer(p1);
    ar.Transfer(p2);
}

void IPCGetStringResp::Cerealize(CArkive& ar) {
    IPCMessage::Cerealize(ar);
    if (ar.IsStoring()) {
        // A longer text is sent cut to 4096 bytes, which the loading side still accepts; text
        // itself stays whole.
        const size_t length = std::min(text.size(), kMaxLength);
        ar.StoreWord(static_cast<uint16_t>(length));
        ar.Write(text.data(), length);
        return;
    }
    const uint16_t length = ar.LoadWord();
    if (length > kMaxLength) {
        ar.Fail("string longer than " + std::to_string(kMaxLength) + " bytes");
        return;
    }
    std::string loaded(length, '\0');
    // Read into a local first, so text keeps its old value when the bytes fall short.
    if (ar.Read(loaded.data(), length)) {
        text = std::move(loaded);
    }
}

}  // namespace merix::ipc
