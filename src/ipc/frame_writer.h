// Sending one frame on a local socket.
#pragma once

#include <cstdint>
#include <span>

class QLocalSocket;

namespace merix::ipc {

// Writes the length prefix and `packet` as one frame through the socket, and hands the socket
// what it buffered at once (flush) instead of at the event loop's next write notification: a
// reply leaves while its request is served. The socket stays the one owner of its descriptor;
// what the peer does not take yet stays in the socket's buffer, in order, and Qt sends it when
// the peer reads. False when the socket is gone.
bool WriteFrame(QLocalSocket& socket, std::span<const uint8_t> packet);

}  // namespace merix::ipc
