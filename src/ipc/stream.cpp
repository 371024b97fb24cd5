#include "ipc/stream.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/uio.h>

#include "ipc/frame.h"

namespace merix::ipc {

namespace {
// One send call, repeated when a signal interrupts it: the bytes taken, 0 for no room.
template <class Send>
ssize_t SendRetrying(Send send) {
    for (;;) {
        const ssize_t n = send();
        if (n >= 0) {
            return n;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}
}  // namespace

// A whole frame up to this size goes out from one buffer with send: copying it there costs less
// than the vector the kernel takes apart for sendmsg.
constexpr size_t kCopiedFrame = 4096;

ssize_t SendFrameRest(int fd, std::span<const uint8_t> packet, size_t sent) {
    auto prefix = LengthPrefix(packet.size());
    if (sent == 0 && prefix.size() + packet.size() <= kCopiedFrame) {
        thread_local std::array<uint8_t, kCopiedFrame> frame;
        std::memcpy(frame.data(), prefix.data(), prefix.size());
        std::memcpy(frame.data() + prefix.size(), packet.data(), packet.size());
        return SendBytes(fd, std::span(frame).first(prefix.size() + packet.size()));
    }
    iovec parts[2];
    int count = 0;
    if (sent < prefix.size()) {
        parts[count++] = {prefix.data() + sent, prefix.size() - sent};
    }
    const size_t body = sent < prefix.size() ? 0 : sent - prefix.size();
    parts[count++] = {const_cast<uint8_t*>(packet.data()) + body, packet.size() - body};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(count);
    return SendRetrying([&] { return ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT); });
}

ssize_t SendBytes(int fd, std::span<const uint8_t> bytes) {
    return SendRetrying(
        [&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
}

ssize_t ReceiveInto(int fd, FrameDecoder& decoder, size_t size, Receive how) {
    const auto room = decoder.Prepare(size);
    const int flags = how == Receive::Now ? MSG_DONTWAIT : 0;
    ssize_t got;
    do {
        got = ::recv(fd, room.data(), room.size(), flags);
    } while (got < 0 && errno == EINTR && how == Receive::Now);
    decoder.Commit(got > 0 ? size_t(got) : 0);
    return got;
}

}  // namespace merix::ipc
