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

// Reads at most `size` bytes into the decoder without waiting: the bytes read, 0 at the end of
// the stream, -1 with errno set (EAGAIN: nothing there now).
ssize_t ReceiveInto(int fd, FrameDecoder& decoder, size_t size);

// The same, but waits for bytes on a blocking socket as long as its receive timeout
// (SO_RCVTIMEO) lets it: -1 with EAGAIN when none came in that time, EINTR when a signal cut
// the wait short. The wait and the read are one system call.
ssize_t ReceiveWaiting(int fd, FrameDecoder& decoder, size_t size);

}  // namespace merix::ipc
