// Sending one frame on a local socket with as little in between as the socket allows.
#pragma once

#include <cstdint>
#include <span>

class QLocalSocket;

namespace merix::ipc {

// Writes the length prefix and `packet` as one frame. When none of the socket's own buffer waits
// before it, the frame goes straight to the descriptor in one system call (no copy into the
// socket's buffer and no write notifier switched on and off); what the descriptor does not take
// goes into the socket's buffer, in order, and Qt sends it when the peer reads. False when the
// socket is gone.
bool WriteFrame(QLocalSocket& socket, std::span<const uint8_t> packet);

}  // namespace merix::ipc
