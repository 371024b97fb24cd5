// Sending one frame on a local socket with as little in between as the socket allows.
#pragma once

#include <cstdint>
#include <span>

class QLocalSocket;

namespace merix::ipc {

// Writes the length prefix and `packet` as one frame. The socket owns its descriptor: every read
// and every write that follows output still in its buffer go through it. Only while none of its
// own buffer waits does the frame go straight to the descriptor in one system call (no copy into
// the socket's buffer, no write notifier switched on and off, no bytesWritten round through the
// event loop: a one-item exchange costs about a tenth more through QLocalSocket::write and
// flush, bench/link); the stream order stays the socket's. What the descriptor does not take goes
// into the socket's buffer, in order, and Qt sends it when the peer reads. False when the socket
// is gone.
bool WriteFrame(QLocalSocket& socket, std::span<const uint8_t> packet);

}  // namespace merix::ipc
