#include "ipc/server.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "ipc/endpoint.h"
#include "ipc/frame_writer.h"

namespace merix::ipc {

namespace {
// Bytes taken from a socket before the decoder is drained again; also the most a socket buffers
// of what a client sent and the server has not taken yet.
constexpr qint64 kReadChunk = 64 * 1024;
}  // namespace

struct IPCServer::Client {
    QLocalSocket* socket = nullptr;
    FrameDecoder decoder;
    // Since when the client's pending output is over the limit.
    std::optional<std::chrono::steady_clock::time_point> overLimitSince;
    // A drain notification is on its way (bytesWritten can fire inside a write).
    bool drainQueued = false;
};

IPCServer::IPCServer(QObject* parent) : QObject(parent), server_(this) {
    connect(&server_, &QLocalServer::newConnection, this, &IPCServer::OnNewConnection);
    stuckCheck_.setInterval(1000);
    connect(&stuckCheck_, &QTimer::timeout, this, &IPCServer::CheckStuckClients);
}

IPCServer::~IPCServer() {
    Close();
}

#ifdef Q_OS_UNIX
namespace {

std::pair<quint64, quint64> fileIdentity(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return {0, 0};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// A listening socket at `path`, made without replacing anything there: it is bound under a
// name of its own beside the path, closed to other users, and then linked to the path, which
// fails when the path exists. -1 with `error` set on failure.
int bindSocketAt(const QByteArray& path, QString* error) {
    const QByteArray bound = path + ".bind-" + QByteArray::number(qint64(::getpid()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(bound.size()) >= sizeof address.sun_path) {
        *error = QString("socket path %1 is too long").arg(QFile::decodeName(bound));
        return -1;
    }
    std::memcpy(address.sun_path, bound.constData(), size_t(bound.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = QString("cannot make a socket: %1").arg(strerror(errno));
        return -1;
    }
    ::unlink(bound.constData());  // a name of this process id, left by a killed process
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::chmod(bound.constData(), 0600) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
              ::link(bound.constData(), path.constData()) == 0;
    const int code = errno;
    ::unlink(bound.constData());
    if (!ok) {
        ::close(fd);
        *error = QString("cannot listen on %1: %2").arg(QFile::decodeName(path), strerror(code));
        return -1;
    }
    return fd;
}

}  // namespace
#endif

bool IPCServer::Reserve(const QString& endpointName, QString* error) {
    auto refuse = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    QString why;
    const auto path = ResolveEndpoint(endpointName, &why);
    if (!path) {
        return refuse(why);
    }
    if (lock_.locked() && reserved_ == *path) {
        return true;
    }
    reserved_.clear();
    std::string lockError;
    switch (lock_.tryLock((*path + ".lock").toStdString(), &lockError)) {
        case files::FileLock::Outcome::locked:
            reserved_ = *path;
            return true;
        case files::FileLock::Outcome::busy:
            return refuse(QString("another server already serves endpoint \"%1\" (%2)")
                              .arg(endpointName, *path));
        case files::FileLock::Outcome::failed:
            break;
    }
    return refuse(
        QString("cannot lock endpoint %1: %2").arg(*path, QString::fromStdString(lockError)));
}

bool IPCServer::Listen(const QString& endpointName, QString* error) {
    QString why;
    auto refuse = [&](const QString& text) {
        lock_.unlock();
        reserved_.clear();
        if (error) {
            *error = text;
        }
        return false;
    };
    if (!Reserve(endpointName, error)) {
        return false;
    }
    const QString path = reserved_;
    // The lock's holder alone gets here: a socket file left at the path is a dead server's,
    // unless a server that takes no lock answers on it.
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return refuse(QString("another server already serves endpoint \"%1\" (%2)")
                              .arg(endpointName, path));
        }
        QLocalServer::removeServer(path);
    }
#ifdef Q_OS_UNIX
    const QByteArray file = QFile::encodeName(path);
    const int fd = bindSocketAt(file, &why);
    if (fd < 0) {
        return refuse(why);
    }
    if (!server_.listen(qintptr(fd))) {
        why = QString("cannot listen on %1: %2").arg(path, server_.errorString());
        ::close(fd);
        ::unlink(file.constData());
        return refuse(why);
    }
    boundFile_ = fileIdentity(file);
#else
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        return refuse(QString("cannot listen on %1: %2").arg(path, server_.errorString()));
    }
#endif
    path_ = path;
    return true;
}

void IPCServer::Close() {
    const auto ids = clients_.keys();
    for (ClientId id : ids) {
        DropClient(id, "server closing");
    }
    if (server_.isListening()) {
        // Listening on a descriptor, the server removes the name it was bound under, which is
        // gone already; the path itself goes only while it is still this server's file.
        server_.close();
#ifdef Q_OS_UNIX
        const QByteArray file = QFile::encodeName(path_);
        if (boundFile_ != std::pair<quint64, quint64>{0, 0} && fileIdentity(file) == boundFile_) {
            ::unlink(file.constData());
        }
        boundFile_ = {0, 0};
#endif
    }
    lock_.unlock();
    reserved_.clear();
}

bool IPCServer::IsListening() const {
    return server_.isListening();
}

void IPCServer::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QString why;
        if (!PeerIsSameUser(socket->socketDescriptor(), &why)) {
            const auto packet = EncodeErrorPacket(0, 0, ErrorCode::PeerRefused, why.toStdString());
            const auto frame = EncodeFrame(packet);
            socket->write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
            socket->flush();
            socket->disconnectFromServer();
            socket->deleteLater();
            emit refused(0, "connection refused: " + why);
            continue;
        }
        const ClientId id = ++nextId_;
        auto client = std::make_shared<Client>();
        client->socket = socket;
        socket->setParent(this);
        clients_.insert(id, client);
        // What a client sends while its requests are not taken stays in the system's buffer.
        socket->setReadBufferSize(kReadChunk);
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { OnReadyRead(id); });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, id] { OnBytesWritten(id); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { OnDisconnected(id); });
        emit clientConnected(id);
        // Bytes may have arrived with the connection.
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(id);
        }
    }
}

void IPCServer::OnReadyRead(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) {
        return;
    }
    std::shared_ptr<Client> client = it.value();  // kept alive while the handler runs
    // One packet and reason for all frames of this read: their buffers are reused.
    Packet packet;
    std::string reason;
    for (bool more = true; more;) {
        for (;;) {
            // A client that does not take its replies gets no more of them until it does.
            if (client->socket->bytesToWrite() > kClientOutputLimit) {
                return;
            }
            uint32_t refusedId = 0;
            const auto status = client->decoder.Next(packet, reason, &refusedId);
            if (status == FrameDecoder::Status::NeedMore) {
                break;
            }
            if (status == FrameDecoder::Status::Broken) {
                DropClient(id, QString::fromStdString(reason));
                return;
            }
            if (status == FrameDecoder::Status::Refused) {
                SendError(id, 0, refusedId, ErrorCode::MalformedFrame,
                          QString::fromStdString(reason));
                emit refused(id, QString::fromStdString(reason));
                continue;
            }
            if (packet.header.kind != FrameKind::Request) {
                const QString why = "only requests may be sent to the server";
                SendError(id, packet.header.type, packet.header.requestId,
                          ErrorCode::UnexpectedKind, why);
                emit refused(id, why);
                continue;
            }
            if (handler_) {
                handler_(id, packet);
            }
            if (!clients_.contains(id)) {
                return;
            }
        }
        const qint64 available = std::min(client->socket->bytesAvailable(), kReadChunk);
        more = available > 0;
        if (more) {
            const auto room = client->decoder.Prepare(size_t(available));
            const qint64 got =
                client->socket->read(reinterpret_cast<char*>(room.data()), available);
            client->decoder.Commit(got > 0 ? size_t(got) : 0);
        }
    }
}

qint64 IPCServer::PendingOutput(ClientId id) const {
    const auto it = clients_.find(id);
    return it == clients_.end() ? 0 : it.value()->socket->bytesToWrite();
}

void IPCServer::OnBytesWritten(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it.value()->drainQueued) {
        return;
    }
    // Handled from the event loop: this can be emitted inside a write of SendPacket.
    it.value()->drainQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            auto it = clients_.find(id);
            if (it == clients_.end()) {
                return;
            }
            it.value()->drainQueued = false;
            CheckOutput(id);
            const qint64 pending = it.value()->socket->bytesToWrite();
            if (pending <= kClientOutputLimit) {
                OnReadyRead(id);  // requests held back while the client was over its limit
            }
            if (pending == 0 && clients_.contains(id)) {
                emit outputDrained(id);
            }
        },
        Qt::QueuedConnection);
}

void IPCServer::CheckOutput(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) {
        return;
    }
    Client& client = *it.value();
    const qint64 pending = client.socket->bytesToWrite();
    if (pending <= kClientOutputLimit) {
        client.overLimitSince.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!client.overLimitSince) {
        client.overLimitSince = now;
        if (!stuckCheck_.isActive()) {
            stuckCheck_.start();
        }
    } else if (now - *client.overLimitSince >= kStuckClientGrace) {
        DropClient(
            id,
            QString("it does not read: %1 bytes waiting for it for %2 s")
                .arg(pending)
                .arg(std::chrono::duration_cast<std::chrono::seconds>(now - *client.overLimitSince)
                         .count()));
    }
}

void IPCServer::CheckStuckClients() {
    bool anyOver = false;
    for (ClientId id : clients_.keys()) {
        CheckOutput(id);
        if (auto it = clients_.find(id); it != clients_.end() && it.value()->overLimitSince) {
            anyOver = true;
        }
    }
    if (!anyOver) {
        stuckCheck_.stop();
    }
}

void IPCServer::OnDisconnected(ClientId id) {
    auto client = clients_.take(id);
    if (!client) {
        return;
    }
    client->socket->deleteLater();
    emit clientDisconnected(id);
}

void IPCServer::DropClient(ClientId id, const QString& reason) {
    auto client = clients_.take(id);
    if (!client) {
        return;
    }
    if (!reason.isEmpty()) {
        emit refused(id, "client dropped: " + reason);
    }
    client->socket->disconnect(this);
    client->socket->abort();
    client->socket->deleteLater();
    emit clientDisconnected(id);
}

bool IPCServer::SendPacket(ClientId id, std::span<const uint8_t> packet) {
    auto it = clients_.find(id);
    if (it == clients_.end() || packet.size() > kMaxPacketSize) {
        return false;
    }
    const bool written = WriteFrame(*it.value()->socket, packet);
    CheckOutput(id);
    return written;
}

bool IPCServer::SendReply(ClientId client, uint32_t requestId, IPCMessage& response,
                          uint32_t result) {
    response.SetKind(FrameKind::Reply);
    response.SetRequestId(requestId);
    response.SetResult(result);
    return SendPacket(client, response.Pack());
}

bool IPCServer::SendEmptyReply(ClientId client, uint16_t type, uint32_t requestId,
                               uint32_t result) {
    return SendPacket(client, EncodePacket({type, FrameKind::Reply, requestId, result}, {}));
}

bool IPCServer::SendNotice(ClientId client, IPCMessage& notice) {
    notice.SetKind(FrameKind::Notice);
    notice.SetRequestId(0);
    return SendPacket(client, notice.Pack());
}

bool IPCServer::SendError(ClientId client, uint16_t type, uint32_t requestId, ErrorCode code,
                          const QString& reason) {
    return SendPacket(client, EncodeErrorPacket(type, requestId, code, reason.toStdString()));
}

}  // namespace merix::ipc
