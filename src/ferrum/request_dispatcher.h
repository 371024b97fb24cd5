// Turns request packets into calls of the server core and their answers into packets: the
// message catalogue on the server's side. No sockets and no timers; the transport sends what it
// returns (the fuzz target drives it directly).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ferrum/server_core.h"
#include "ipc/frame.h"
#include "ipc/message.h"
#include "link/messages.h"

namespace merix::ferrum {

// An OpenConnection that waits for the user's choice of link.
struct LinkChoice {
    uint32_t owner = 0;        // the owner window the request names
    uint32_t preselected = 1;  // the link offered first (1, 2, ...)
    // Builds the reply once the user has chosen link `choice` (1, 2, ...; 0 = cancelled).
    std::function<std::vector<uint8_t>(uint32_t choice)> reply;
};

// The answer to one request: a packet ready now, or `produce` to build it once after `delayMs`
// (the link's latency), so that a transfer happens when the PLC answers. An answer with `choice`
// set has neither: the user picks the link first.
struct Answer {
    uint32_t delayMs = 0;
    std::vector<uint8_t> packet;
    std::function<std::vector<uint8_t>()> produce;
    // Set for a request that is refused (error frame): the reason, for the log.
    std::string refusal;
    // The packet to send (a reply or an error frame); call once, when it is due.
    std::vector<uint8_t> take() { return produce ? produce() : std::move(packet); }
    std::optional<LinkChoice> choice;
    // After the reply the client's waiting poll updates go out (a new list's first data).
    bool updatesFollow = false;
};

class RequestDispatcher {
  public:
    explicit RequestDispatcher(ServerCore& core) : core_(core) {}

    // A checked request packet (header parsed by the transport) from `client`.
    Answer handle(ClientId client, const ipc::Packet& request);

    // Hands back a packet that was sent: the next reply served at once is packed in its room.
    void recycle(std::vector<uint8_t> packet) { replyStorage_ = std::move(packet); }

    // Notices the server sends on its own.
    static std::vector<uint8_t> noticePacket(const Notice& notice);
    static std::vector<uint8_t> updatePacket(const PollUpdate& update);

  private:
    // Each returns none when the body does not load (`why` names the reason).
    std::optional<Answer> transfer(ClientId client, const ipc::Packet& request, std::string& why);
    std::optional<Answer> registerPoll(ClientId client, const ipc::Packet& request,
                                       std::string& why);
    std::optional<Answer> connectionRequest(ClientId client, const ipc::Packet& request,
                                            std::string& why);
    Answer openConnection(ClientId client, uint32_t requestId, uint32_t owner, uint32_t option);
    // An error frame answering `request`, with the reason for the log.
    static Answer refusal(const ipc::Packet& request, ipc::ErrorCode code,
                          const std::string& reason);

    ServerCore& core_;
    // The list of the transfer served now, kept for the next one (no allocation per request).
    TransferListData served_;
    link::IPCTransferReq transferReq_;
    std::vector<uint8_t> replyStorage_;
};

// Control channel (docs/ferrum.md): request type 1 carries one command line as a text body
// (u16 n, bytes[n]); the reply, type 1, carries the answer text, result 0 = done, 1 = refused.
inline constexpr uint16_t kControlCommand = 1;

// A control command with its answer, as `ferrum ctl` sends it.
class ControlRequest : public ipc::IPCGetStringResp {
  public:
    explicit ControlRequest(std::string line = {}) {
        SetType(kControlCommand);
        text = std::move(line);
        reply.SetType(kControlCommand);
    }
    ipc::IPCMessage* GetResponse() override { return &reply; }
    ipc::IPCGetStringResp reply;
};

// Serves one control packet; `reply` receives the answer, `effects` what the server must do.
struct ControlOutcome {
    std::vector<uint8_t> reply;
    std::vector<Notice> notices;
    bool shutdown = false;
    std::string refusal;  // set when the packet itself was refused
};
ControlOutcome handleControl(ServerCore& core, const ipc::Packet& request);

}  // namespace merix::ferrum
