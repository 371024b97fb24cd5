// The server's view of a byte stream: frames cut by the decoder, each request loaded into the
// message class of its type. Nothing may read out of bounds; a loaded message packs back into
// a packet that loads again to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ipc/frame.h"
#include "link/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace merix;
    ipc::FrameDecoder decoder;
    // Feed in uneven pieces so that reassembly is exercised too, every other piece the way the
    // sockets do it: room prepared larger than what then arrives.
    const size_t piece = size > 0 ? (data[0] % 7) + 1 : 1;
    for (size_t at = 0; at < size; at += piece) {
        const auto bytes = std::span(data + at, std::min(piece, size - at));
        if ((at / piece) % 2 == 0) {
            decoder.Feed(bytes);
        } else {
            const auto room = decoder.Prepare(bytes.size() + 5);
            std::copy(bytes.begin(), bytes.end(), room.begin());
            decoder.Commit(bytes.size());
        }
        for (;;) {
            ipc::Packet packet;
            std::string reason;
            uint32_t refused = 0;
            const auto status = decoder.Next(packet, reason, &refused);
            if (status == ipc::FrameDecoder::Status::NeedMore ||
                status == ipc::FrameDecoder::Status::Broken) {
                break;
            }
            if (status == ipc::FrameDecoder::Status::Refused) {
                continue;
            }
            if (packet.bytes.size() < ipc::kHeaderSize ||
                packet.bytes.size() > ipc::kMaxPacketSize) {
                std::abort();
            }
            auto message = link::CreateMessageForType(packet.header.type);
            if (!message || !message->Unpack(packet.bytes)) {
                continue;
            }
            const auto repacked = message->Pack();
            auto again = link::CreateMessageForType(packet.header.type);
            if (!again->Unpack(repacked) || again->Pack() != repacked) {
                std::abort();
            }
        }
        if (decoder.IsBroken()) {
            break;
        }
    }
    return 0;
}
