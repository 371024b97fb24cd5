// The two system calls of a frame stream on a non-blocking local socket, shared by the client
// and the server: a frame goes out from where it stopped in one call, and what arrives is read
// straight into the decoder's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <sys/types.h>

namespace merix::ipc {

class FrameDecoder;

// Sends what is left of one frame (the length prefix of `packet`, then `packet`) from byte
// `sent` of the frame on, in one call without waiting: the bytes taken (0 when the socket has no
// room), or -1 with errno set when the peer is gone. Never raises SIGPIPE.
ssize_t SendFrameRest(int fd, std::span<const uint8_t> packet, size_t sent);

// Sends bytes already framed (what waited in a buffer) in one call without waiting, as
// SendFrameRest does.
ssize_t SendBytes(int fd, std::span<const uint8_t> bytes);

// How a receive treats a socket with nothing to read.
enum class Receive {
    Now,      // returns at once (EAGAIN)
    Waiting,  // waits on a blocking socket as long as its receive timeout (SO_RCVTIMEO) lets it
};

// Reads at most `size` bytes into the decoder: the bytes read, 0 at the end of the stream, -1
// with errno set (EAGAIN: nothing there now, or none came within the receive timeout). A wait
// cut short by a signal returns EINTR; a receive that does not wait is retried. Waiting, the
// wait and the read are one system call.
ssize_t ReceiveInto(int fd, FrameDecoder& decoder, size_t size, Receive how = Receive::Now);

}  // namespace merix::ipc
