/*
 * Builds length-prefixed frames for sending and cuts a received byte stream back into packets.
 * Outgoing data passes through EncodePacket, which lays out header and body, and may then get its
 * length from EncodeFrame. Incoming bytes enter through Feed, or through Prepare followed by
 * Commit, and Next is then called until it stops returning Ready or Refused. A bad length ends the
 * stream for good, while a bad header costs only its own frame.
 */
#include "ipc/frame.h"

#include <algorithm>
#include <cstring>

#include "ipc/arkive.h"

namespace merix::ipc {

std::optional<FrameHeader> ParseHeader(std::span<const uint8_t> packet, std::string* reason) {
    auto refuse = [&](std::string why) -> std::optional<FrameHeader> {
        if (reason) {
            *reason = std::move(why);
        }
        return std::nullopt;
    };
    if (packet.size() < kHeaderSize) {
        return refuse("packet of " + std::to_string(packet.size()) +
                      " bytes is shorter than a header");
    }
    if (packet.size() > kMaxPacketSize) {
        return refuse("packet of " + std::to_string(packet.size()) + " bytes exceeds the limit");
    }
    CArkive ar(packet.first(kHeaderSize));
    FrameHeader header;
    header.type = ar.LoadWord();
    const uint8_t kind = ar.LoadByte();
    const uint8_t reserved = ar.LoadByte();
    header.requestId = ar.LoadDWord();
    header.result = ar.LoadDWord();
    // Checked before the cast below, so header.kind holds only named values.
    if (!IsValidFrameKind(kind)) {
        return refuse("unknown frame kind " + std::to_string(kind));
    }
    if (reserved != 0) {
        return refuse("reserved header byte is not zero");
    }
    header.kind = static_cast<FrameKind>(kind);
    return header;
}

// The packet must hold 12 to 1048576 bytes, or the receiving FrameDecoder breaks on the length. A
// 12-byte packet gives a 16-byte frame.
std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> packet) {
    CArkive ar;
    ar.StoreDWord(static_cast<uint32_t>(packet.size()));
    ar.Write(packet.data(), packet.size());
    return ar.TakeBuffer();
}

std::vector<uint8_t> EncodePacket(const FrameHeader& header, std::span<const uint8_t> body) {
    CArkive ar;
    ar.StoreWord(header.type);
    ar.StoreByte(static_cast<uint8_t>(header.kind));
    ar.StoreByte(0);
    ar.StoreDWord(header.requestId);
    ar.StoreDWord(header.result);
    ar.Write(body.data(), body.size());
    return ar.TakeBuffer();
}

std::vector<uint8_t> EncodeErrorPacket(uint16_t type, uint32_t requestId, ErrorCode code,
                                       std::string_view reason) {
    // Cut before the length is stored, so that length and bytes agree and DecodeErrorReason
    // accepts the result.
    reason = reason.substr(0, kMaxErrorReason);
    CArkive body;
    body.StoreWord(static_cast<uint16_t>(reason.size()));
    body.Write(reason.data(), reason.size());
    return EncodePacket({type, FrameKind::Error, requestId, static_cast<uint32_t>(code)},
                        body.Buffer());
}

std::string DecodeErrorReason(const Packet& packet) {
    CArkive ar(packet.Body());
    const uint16_t length = ar.LoadWord();
    // The text must fill the body exactly: a stored length of 5 needs 5 bytes after it, and 4 or 6
    // give an empty reason.
    if (ar.Failed() || length > kMaxErrorReason || length != ar.Remaining()) {
        return {};
    }
    std::string text(length, '\0');
    ar.Read(text.data(), length);
    return text;
}

void FrameDecoder::Feed(std::span<const uint8_t> bytes) {
    const auto room = Prepare(bytes.size());
    std::copy(bytes.begin(), bytes.end(), room.begin());
    Commit(bytes.size());
}

std::span<uint8_t> FrameDecoder::Prepare(size_t size) {
    // A broken stream still gets room to read into, but Commit keeps none of it.
    if (broken_) {
        end_ = 0;
        consumed_ = 0;
    }
    // Drop what was consumed before growing, so the buffer holds at most one frame plus a read.
    // Between frames of a request and reply exchange that is all of it, and nothing moves.
    if (consumed_ == end_) {
        end_ = 0;
    } else if (consumed_ > 0) {
        // With consumed_ 60 and end_ 100, the last 40 bytes move to the front and end_ becomes 40.
        // The two ranges can overlap, hence memmove.
        std::memmove(buffer_.data(), buffer_.data() + consumed_, end_ - consumed_);
        end_ -= consumed_;
    }
    consumed_ = 0;
    // The storage only grows: the room of a read is not cleared first each time.
    if (buffer_.size() < end_ + size) {
        buffer_.resize(end_ + size);
    }
    prepared_ = size;
    // The span points into buffer_, so it holds only until the next Prepare, which may move or
    // reallocate the bytes.
    return std::span<uint8_t>(buffer_).subspan(end_, size);
}

void FrameDecoder::Commit(size_t size) {
    // Capped at the room given, and prepared_ is then cleared, so a second Commit without a
    // Prepare adds nothing.
    end_ = broken_ ? 0 : end_ + std::min(size, prepared_);
    prepared_ = 0;
}

FrameDecoder::Status FrameDecoder::Next(Packet& out, std::string& reason,
                                        uint32_t* refusedRequestId) {
    if (broken_) {
        reason = brokenReason_;
        return Status::Broken;
    }
    const std::span<const uint8_t> pending(buffer_.data() + consumed_, Buffered());
    if (pending.size() < kLengthPrefixSize) {
        return Status::NeedMore;
    }
    CArkive prefix(pending.first(kLengthPrefixSize));
    const uint32_t length = prefix.LoadDWord();
    // Tested before waiting for the body, so a bad length is reported as soon as its four bytes
    // are in.
    if (length < kHeaderSize || length > kMaxPacketSize) {
        broken_ = true;
        brokenReason_ = "frame length " + std::to_string(length) + " outside " +
                        std::to_string(kHeaderSize) + ".." + std::to_string(kMaxPacketSize);
        end_ = 0;
        consumed_ = 0;
        reason = brokenReason_;
        return Status::Broken;
    }
    if (pending.size() - kLengthPrefixSize < length) {
        return Status::NeedMore;
    }
    const auto packet = pending.subspan(kLengthPrefixSize, length);
    // Consumed before the header is checked, so a refused frame is skipped and the next call
    // starts at the following one.
    consumed_ += kLengthPrefixSize + length;
    auto header = ParseHeader(packet, &reason);
    if (!header) {
        if (refusedRequestId) {
            // The request id follows the type, kind and reserved bytes; the length check above
            // ensures that it is there.
            CArkive id(packet.subspan(4, 4));
            *refusedRequestId = id.LoadDWord();
        }
        return Status::Refused;
    }
    out.header = *header;
    // Copied out because a later Prepare may overwrite these bytes in buffer_.
    out.bytes.assign(packet.begin(), packet.end());
    return Status::Ready;
}

}  // namespace merix::ipc
