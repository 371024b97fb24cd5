/*
 * Sends a packet behind its length prefix over a local socket. On Unix it first tries one direct
 * system call, with `sent` counting what the descriptor took; the rest goes through the socket's
 * own buffer.
 */
#include "ipc/frame_writer.h"

#include <QLocalSocket>

#include "ipc/frame.h"

#ifdef Q_OS_UNIX
#include <cerrno>

#include <sys/socket.h>
#include <sys/uio.h>
#endif

namespace merix::ipc {

bool WriteFrame(QLocalSocket& socket, std::span<const uint8_t> packet) {
    if (socket.state() != QLocalSocket::ConnectedState) {
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(packet.size());
    const uint8_t prefix[kLengthPrefixSize] = {uint8_t(length), uint8_t(length >> 8),
                                               uint8_t(length >> 16), uint8_t(length >> 24)};
    size_t sent = 0;
#ifdef Q_OS_UNIX
    // Bytes already waiting in the socket's buffer must leave first; a direct send would overtake
    // them and mix up the frames.
    if (socket.bytesToWrite() == 0) {
        iovec parts[2] = {{const_cast<uint8_t*>(prefix), sizeof prefix},
                          {const_cast<uint8_t*>(packet.data()), packet.size()}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        ssize_t n;
        do {
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT
            // keeps a full descriptor from blocking the caller.
            n = ::sendmsg(int(socket.socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;  // the peer is gone; the socket reports it when it reads
        }
        sent = n > 0 ? size_t(n) : 0;
    }
#endif
    // With sent = 2 the last 2 prefix bytes are queued and `body` becomes 0; with sent = 10 the
    // body continues at byte 6.
    if (sent < sizeof prefix) {
        socket.write(reinterpret_cast<const char*>(prefix) + sent, qint64(sizeof prefix - sent));
        sent = sizeof prefix;
    }
    const size_t body = sent - sizeof prefix;
    if (body < packet.size()) {
        socket.write(reinterpret_cast<const char*>(packet.data()) + body,
                     qint64(packet.size() - body));
#ifndef Q_OS_UNIX
        socket.flush();
#endif
    }
    return true;
}

}  // namespace merix::ipc
