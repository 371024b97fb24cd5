// Arbitrary bytes as the stream of one client: cut into frames, each request dispatched to the
// server core (and the control handler), polls run, notices and updates built. In-process.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ferrum/request_dispatcher.h"
#include "ferrum/server_core.h"
#include "ipc/frame.h"

using namespace merix::ferrum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerConfig config = builtInConfig("");
    LinkConfig second;
    second.name = "RM";
    second.typeCode = 85;
    second.moduleSlots = {1, 3};
    config.links.push_back(second);
    ServerCore core(
        config, [](const std::string&) {}, [](const std::string&) {});
    RequestDispatcher dispatcher(core);
    // Two connections so transfers and polls reach the PLCs without the input guessing ids.
    core.openConnection(1, 0);
    core.openConnection(1, 2);

    merix::ipc::FrameDecoder decoder;
    decoder.Feed(std::span(data, size));
    for (int frames = 0; frames < 256; ++frames) {
        merix::ipc::Packet packet;
        std::string reason;
        const auto status = decoder.Next(packet, reason);
        if (status == merix::ipc::FrameDecoder::Status::NeedMore ||
            status == merix::ipc::FrameDecoder::Status::Broken) {
            break;
        }
        if (status != merix::ipc::FrameDecoder::Status::Ready)
            continue;
        // The first byte of the request id picks the channel: odd ids go to the control
        // handler, the rest to the catalogue.
        if (packet.header.requestId & 1) {
            ControlOutcome outcome = handleControl(core, packet);
            for (const Notice& n : outcome.notices)
                RequestDispatcher::noticePacket(n);
        } else {
            Answer answer = dispatcher.handle(1, packet);
            answer.take();
        }
        for (const PollUpdate& update : core.pollAll())
            RequestDispatcher::updatePacket(update);
    }
    return 0;
}
