#include "ipc/frame_writer.h"

#include <QLocalSocket>

#include "ipc/frame.h"

namespace merix::ipc {

bool WriteFrame(QLocalSocket& socket, std::span<const uint8_t> packet) {
    if (socket.state() != QLocalSocket::ConnectedState) {
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(packet.size());
    const uint8_t prefix[kLengthPrefixSize] = {uint8_t(length), uint8_t(length >> 8),
                                               uint8_t(length >> 16), uint8_t(length >> 24)};
    if (socket.write(reinterpret_cast<const char*>(prefix), qint64(sizeof prefix)) < 0 ||
        socket.write(reinterpret_cast<const char*>(packet.data()), qint64(packet.size())) < 0) {
        return false;
    }
    socket.flush();
    return true;
}

}  // namespace merix::ipc
