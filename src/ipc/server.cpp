#include "ipc/server.h"

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef Q_OS_LINUX
#error "the server transport is written for local (Unix domain) sockets"
#endif

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ipc/endpoint.h"
#include "ipc/stream.h"

namespace merix::ipc {

namespace {
// What one read from a client's socket takes: a request is mostly far smaller, and a larger one
// is read in more calls. At most kReadRound bytes are read for one client before the others get
// their turn; what a client sends while its requests are not taken stays in the system's buffer.
constexpr size_t kReadChunk = 4096;
constexpr size_t kReadRound = 64 * 1024;
// How long the endpoint takes no connection after the process ran out of descriptors.
constexpr int kAcceptRetryMs = 100;

// A notifier goes once the signal that may run now has returned; it watches nothing from now on.
void Retire(QSocketNotifier*& notifier) {
    if (notifier) {
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
        notifier = nullptr;
    }
}
}  // namespace

struct IPCServer::Client {
    int fd = -1;
    // False while the client is over its output bound: its requests wait in the system's buffer.
    bool reading = true;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    FrameDecoder decoder;
    // The request being served, and why a frame was refused: their buffers serve every request.
    Packet packet;
    std::string reason;
    // Frames (length prefix and packet) the socket did not take yet, from `outputSent` on.
    std::vector<uint8_t> output;
    size_t outputSent = 0;
    // Since when the client's pending output is over the limit.
    std::optional<std::chrono::steady_clock::time_point> overLimitSince;
    qint64 Pending() const { return qint64(output.size() - outputSent); }
};

IPCServer::IPCServer(QObject* parent) : QObject(parent), stuckCheck_(this) {
    stuckCheck_.setInterval(1000);
    connect(&stuckCheck_, &QTimer::timeout, this, &IPCServer::CheckStuckClients);
}

IPCServer::~IPCServer() {
    Close();
}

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
    const auto bind = [&] {
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    };
    // The name is taken only by a killed process of this process id.
    bool ok = (bind() || (errno == EADDRINUSE && ::unlink(bound.constData()) == 0 && bind())) &&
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

bool IPCServer::Reserve(const QString& endpointName, QString* error) {
    auto refuse = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    // Reserved already (Listen after Reserve): the folder was checked and the lock is held.
    if (lock_.locked() && reservedName_ == endpointName) {
        return true;
    }
    lock_.unlock();
    reserved_.clear();
    reservedName_.clear();
    QString why;
    const auto path = ResolveEndpoint(endpointName, &why);
    if (!path) {
        return refuse(why);
    }
    std::string lockError;
    switch (lock_.tryLock((*path + ".lock").toStdString(), &lockError)) {
        case files::FileLock::Outcome::locked:
            reserved_ = *path;
            reservedName_ = endpointName;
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
        reservedName_.clear();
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
    const QByteArray file = QFile::encodeName(path);
    // (lstat, not QFile::exists: the first query of a file through Qt costs more than the bind.)
    struct stat left {};
    if (::lstat(file.constData(), &left) == 0) {
        if (EndpointAnswers(path, std::chrono::milliseconds(1000))) {
            return refuse(QString("another server already serves endpoint \"%1\" (%2)")
                              .arg(endpointName, path));
        }
        ::unlink(file.constData());
    }
    const int fd = bindSocketAt(file, &why);
    if (fd < 0) {
        return refuse(why);
    }
    listenFd_ = fd;
    listening_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &IPCServer::OnNewConnection);
    boundFile_ = fileIdentity(file);
    path_ = path;
    return true;
}

void IPCServer::Close() {
    const auto ids = clients_.keys();
    for (ClientId id : ids) {
        DropClient(id, "server closing");
    }
    if (listenFd_ >= 0) {
        Retire(listening_);
        ::close(listenFd_);
        listenFd_ = -1;
        // The path goes only while it is still this server's file.
        const QByteArray file = QFile::encodeName(path_);
        if (boundFile_ != std::pair<quint64, quint64>{0, 0} && fileIdentity(file) == boundFile_) {
            ::unlink(file.constData());
        }
        boundFile_ = {0, 0};
    }
    lock_.unlock();
    reserved_.clear();
    reservedName_.clear();
}

bool IPCServer::IsListening() const {
    return listenFd_ >= 0;
}

void IPCServer::WatchListening(bool on) {
    if (listening_) {
        listening_->setEnabled(on);
    }
}

void IPCServer::Watch(Client& client) {
    if (!client.readable) {
        return;  // released already
    }
    client.readable->setEnabled(client.reading);
    client.writable->setEnabled(client.Pending() > 0);
}

void IPCServer::OnNewConnection() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: the waiting connection would wake the loop again at once,
                // so the endpoint rests a moment before it takes the next one.
                WatchListening(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] {
                    if (listenFd_ >= 0) {
                        WatchListening(true);
                    }
                });
            }
            return;
        }
        QString why;
        if (!PeerIsSameUser(fd, &why)) {
            // A refused peer learns why in one frame that a fresh socket's buffer always takes.
            const auto packet = EncodeErrorPacket(0, 0, ErrorCode::PeerRefused, why.toStdString());
            SendFrameRest(fd, packet, 0);
            ::close(fd);
            emit refused(0, "connection refused: " + why);
            continue;
        }
        const ClientId id = ++nextId_;
        auto client = std::make_shared<Client>();
        client->fd = fd;
        client->readable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(client->readable, &QSocketNotifier::activated, this,
                [this, id] { OnReadable(id); });
        client->writable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        client->writable->setEnabled(false);
        connect(client->writable, &QSocketNotifier::activated, this,
                [this, id] { OnWritable(id); });
        clients_.insert(id, client);
        emit clientConnected(id);
    }
}

void IPCServer::OnReadable(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) {
        return;
    }
    std::shared_ptr<Client> client = it.value();  // kept alive while the handler runs
    if (!client->reading) {
        return;  // over its bound: a round that reported it readable before that
    }
    for (size_t taken = 0; taken < kReadRound;) {
        const ssize_t got = ReceiveInto(client->fd, client->decoder, kReadChunk);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The client is gone (its whole frames are served already); a frame it left
            // unfinished goes with it.
            auto gone = clients_.take(id);
            Release(*gone);
            emit clientDisconnected(id);
            return;
        }
        if (got > 0) {
            ServeBuffered(id, client);
        }
        if (got < ssize_t(kReadChunk) || !clients_.contains(id) || !client->reading) {
            return;  // nothing more now, or the client was dropped or is over its bound
        }
        taken += size_t(got);
    }
}

void IPCServer::ServeBuffered(ClientId id, const std::shared_ptr<Client>& client) {
    Packet& packet = client->packet;
    std::string& reason = client->reason;
    for (;;) {
        // A client that does not take its replies gets no more of them until it does: what it
        // sends meanwhile waits in the system's buffer.
        if (client->Pending() > kClientOutputLimit) {
            client->reading = false;
            Watch(*client);
            return;
        }
        uint32_t refusedId = 0;
        const auto status = client->decoder.Next(packet, reason, &refusedId);
        if (status == FrameDecoder::Status::NeedMore) {
            return;
        }
        if (status == FrameDecoder::Status::Broken) {
            DropClient(id, QString::fromStdString(reason));
            return;
        }
        if (status == FrameDecoder::Status::Refused) {
            SendError(id, 0, refusedId, ErrorCode::MalformedFrame, QString::fromStdString(reason));
            emit refused(id, QString::fromStdString(reason));
        } else if (packet.header.kind != FrameKind::Request) {
            const QString why = "only requests may be sent to the server";
            SendError(id, packet.header.type, packet.header.requestId, ErrorCode::UnexpectedKind,
                      why);
            emit refused(id, why);
        } else if (handler_) {
            handler_(id, packet);
        }
        if (!clients_.contains(id)) {
            return;
        }
    }
}

qint64 IPCServer::PendingOutput(ClientId id) const {
    const auto it = clients_.find(id);
    return it == clients_.end() ? 0 : it.value()->Pending();
}

void IPCServer::OnWritable(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) {
        return;
    }
    std::shared_ptr<Client> client = it.value();
    if (client->Pending() == 0) {
        return;  // drained already by a send in the same round
    }
    while (client->Pending() > 0) {
        const ssize_t n =
            SendBytes(client->fd, std::span(client->output).subspan(client->outputSent));
        if (n < 0) {
            auto gone = clients_.take(id);
            Release(*gone);
            emit clientDisconnected(id);
            return;
        }
        if (n <= 0) {
            break;
        }
        client->outputSent += size_t(n);
    }
    if (client->Pending() == 0) {
        client->output.clear();
        client->outputSent = 0;
    }
    CheckOutput(id);
    if (!clients_.contains(id)) {
        return;
    }
    if (client->Pending() > kClientOutputLimit) {
        Watch(*client);
        return;
    }
    const bool heldBack = !client->reading;
    client->reading = true;
    Watch(*client);
    if (heldBack) {
        // Requests held back while the client was over its limit: the ones read already first.
        ServeBuffered(id, client);
    }
    if (clients_.contains(id) && client->Pending() == 0) {
        emit outputDrained(id);
    }
}

void IPCServer::CheckOutput(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) {
        return;
    }
    Client& client = *it.value();
    const qint64 pending = client.Pending();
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
    // keys() gives a copy, as CheckOutput may remove the client just checked; the id is looked up
    // again for the same reason.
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

void IPCServer::Release(Client& client) {
    // The notifiers stop first, so that nothing of this client is reported once the number is
    // given out again.
    Retire(client.readable);
    Retire(client.writable);
    if (client.fd >= 0) {
        ::close(client.fd);
        client.fd = -1;
    }
    client.output = {};
    client.outputSent = 0;
}

void IPCServer::DropClient(ClientId id, const QString& reason) {
    auto client = clients_.take(id);
    if (!client) {
        return;
    }
    if (!reason.isEmpty()) {
        emit refused(id, "client dropped: " + reason);
    }
    Release(*client);
    emit clientDisconnected(id);
}

bool IPCServer::SendPacket(ClientId id, std::span<const uint8_t> packet) {
    auto it = clients_.find(id);
    if (it == clients_.end() || packet.size() > kMaxPacketSize) {
        return false;
    }
    Client& client = *it.value();
    // Straight to the socket while nothing of this client waits here (one system call, no
    // copy); otherwise, and with what the socket does not take, behind what waits, in order.
    size_t sent = 0;
    if (client.Pending() == 0) {
        const ssize_t n = SendFrameRest(client.fd, packet, 0);
        if (n < 0) {
            return false;  // the peer is gone; its end of the stream shows when it is read
        }
        sent = size_t(n);
    }
    const size_t total = kLengthPrefixSize + packet.size();
    if (sent < total) {
        if (client.outputSent > 0 && client.outputSent >= client.output.size() / 2) {
            client.output.erase(client.output.begin(),
                                client.output.begin() + std::ptrdiff_t(client.outputSent));
            client.outputSent = 0;
        }
        const auto prefix = LengthPrefix(packet.size());
        if (sent < prefix.size()) {
            client.output.insert(client.output.end(), prefix.begin() + std::ptrdiff_t(sent),
                                 prefix.end());
        }
        const size_t body = sent < prefix.size() ? 0 : sent - prefix.size();
        client.output.insert(client.output.end(), packet.begin() + std::ptrdiff_t(body),
                             packet.end());
        Watch(client);
        CheckOutput(id);
    }
    return true;
}

bool IPCServer::SendReply(ClientId client, uint32_t requestId, IPCMessage& response,
                          uint32_t result) {
    // Set before Pack() builds the bytes. The caller's object keeps these header values after the
    // call.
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
