// Framing of packets on a byte stream: a little-endian u32 length, then the packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipc/message.h"

namespace merix::ipc {

inline constexpr size_t kLengthPrefixSize = 4;
// u16 type, u8 kind, u8 reserved, u32 request id, u32 result.
inline constexpr size_t kHeaderSize = 12;
// Largest packet either side accepts (header and body, without the length prefix).
inline constexpr size_t kMaxPacketSize = 1u << 20;
// Longest reason text carried by an error frame.
inline constexpr size_t kMaxErrorReason = 1024;

struct FrameHeader {
    uint16_t type = 0;
    FrameKind kind = FrameKind::Request;
    uint32_t requestId = 0;
    uint32_t result = 0;
};

// One received packet with its checked header. `bytes` is the whole packet (what Unpack takes).
struct Packet {
    FrameHeader header;
    std::vector<uint8_t> bytes;
    std::span<const uint8_t> Body() const {
        return std::span<const uint8_t>(bytes).subspan(kHeaderSize);
    }
};

// Checks a packet's header: size limits, kind, reserved byte.
std::optional<FrameHeader> ParseHeader(std::span<const uint8_t> packet, std::string* reason);

// The little-endian length prefix of a packet of `size` bytes.
inline std::array<uint8_t, kLengthPrefixSize> LengthPrefix(size_t size) {
    const auto length = static_cast<uint32_t>(size);
    return {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

// The length prefix followed by the packet.
std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> packet);
// A packet from a header and a body.
std::vector<uint8_t> EncodePacket(const FrameHeader& header, std::span<const uint8_t> body);

// Codes carried in the result of an error frame.
enum class ErrorCode : uint32_t {
    MalformedFrame = 1,  // header or length not acceptable
    UnknownType = 2,     // the type is not one the receiver serves
    MalformedBody = 3,   // the body does not load as the type's message
    UnexpectedKind = 4,  // e.g. a reply or notice sent to the server
    PeerRefused = 5,     // the peer is not allowed (other user)
    ServerFailure = 6,   // the server could not serve the request
};

// Error frame: result = the code, body = u16 length + reason text (at most kMaxErrorReason).
std::vector<uint8_t> EncodeErrorPacket(uint16_t type, uint32_t requestId, ErrorCode code,
                                       std::string_view reason);
// The reason text of an error packet; empty when the body is not a valid reason.
std::string DecodeErrorReason(const Packet& packet);

// Cuts a byte stream into packets. A length outside the limits makes the stream unusable (there
// is no way to find the next frame): Next reports Broken from then on. A delimited frame whose
// header is bad is skipped and reported as Refused, with its request id when it could be read.
class FrameDecoder {
  public:
    enum class Status { NeedMore, Ready, Refused, Broken };

    void Feed(std::span<const uint8_t> bytes);
    // Room for up to `size` more bytes, to be filled straight from a socket and then committed
    // with the number of bytes that came (no copy between buffers).
    std::span<uint8_t> Prepare(size_t size);
    void Commit(size_t size);
    // Takes the next packet out of the buffered bytes.
    Status Next(Packet& out, std::string& reason, uint32_t* refusedRequestId = nullptr);
    size_t Buffered() const { return end_ - consumed_; }
    bool IsBroken() const { return broken_; }

  private:
    std::vector<uint8_t> buffer_;  // the received bytes are those before end_
    size_t end_ = 0;
    size_t consumed_ = 0;
    size_t prepared_ = 0;  // the room Prepare gave after end_
    bool broken_ = false;
    std::string brokenReason_;
};

}  // namespace merix::ipc
