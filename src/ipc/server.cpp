/*
 * Serves local-socket clients. A connection that passes the user check gets an id and a record in
 * clients_; its bytes go through the record's decoder, and whole requests go to the handler, which
 * answers through the Send methods. Reading depends on writing: OnReadyRead pauses while too much
 * output is pending, and OnBytesWritten resumes it once enough has left. Clients are addressed by
 * id throughout, and an id that is no longer in clients_ is ignored.
 */
#include "ipc/server.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <algorithm>
#include <optional>

#include "ipc/endpoint.h"
#include "ipc/frame_writer.h"

namespace merix::ipc {

namespace {
// Bytes taken from a socket before the decoder is drained again; also the most a socket buffers
// of what a client sent and the server has not taken yet.
constexpr qint64 kReadChunk = 64 * 1024;
}  // namespace

// Shared ownership lets OnReadyRead keep a record while a handler drops its client. The socket is
// not freed by this struct: it is a child of the server and goes by deleteLater.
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
    // Started by CheckOutput when a client goes over its limit. With one tick a second, a stuck
    // client may stay about a second longer than the grace.
    stuckCheck_.setInterval(1000);
    connect(&stuckCheck_, &QTimer::timeout, this, &IPCServer::CheckStuckClients);
}

IPCServer::~IPCServer() {
    Close();
}

bool IPCServer::Listen(const QString& endpointName, QString* error) {
    auto path = ResolveEndpoint(endpointName, error);
    if (!path) {
        return false;
    }
    // A socket file can outlive its server. If something accepts the probe within 1000 ms, the
    // endpoint is in use and is left alone; otherwise the file is removed, because listen() fails
    // on a path that exists.
    if (QFileInfo::exists(*path)) {
        QLocalSocket probe;
        probe.connectToServer(*path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            if (error) {
                *error = QString("another server already serves endpoint \"%1\" (%2)")
                             .arg(endpointName, *path);
            }
            return false;
        }
        QLocalServer::removeServer(*path);
    }
    // Has to come before listen(), which applies the access rights when it creates the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(*path)) {
        if (error) {
            *error = QString("cannot listen on %1: %2").arg(*path, server_.errorString());
        }
        return false;
    }
    path_ = *path;
    return true;
}

void IPCServer::Close() {
    // A copy of the keys, because DropClient takes entries out of clients_ during the loop.
    const auto ids = clients_.keys();
    for (ClientId id : ids) {
        DropClient(id, "server closing");
    }
    if (server_.isListening()) {
        server_.close();
    }
}

bool IPCServer::IsListening() const {
    return server_.isListening();
}

void IPCServer::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QString why;
        if (!PeerIsSameUser(socket->socketDescriptor(), &why)) {
            // This peer has no id and no entry in clients_, so SendError cannot reach it and the
            // frame is written straight to the socket. The signal carries id 0, which no client
            // has: the first one gets 1.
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
        // The slots capture the id, not the record, so a signal that comes after the client was
        // dropped finds no entry and does nothing.
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { OnReadyRead(id); });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, id] { OnBytesWritten(id); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { OnDisconnected(id); });
        emit clientConnected(id);
        // Bytes may have arrived with the connection.
        if (socket->bytesAvailable() > 0) {
            // Looks the id up again, so nothing is read if a receiver of clientConnected has
            // dropped the client.
            OnReadyRead(id);
        }
    }
}

// Alternates between taking whole frames out of the decoder and refilling it with at most
// kReadChunk bytes, until the socket has none left. The decoder is drained first because an
// earlier call may have stopped at the output limit with frames still in it, and no new bytes need
// arrive for those.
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
            // Costs the client one frame only: it gets an error under the request id the decoder
            // reported, and decoding goes on. A broken stream, in contrast, ends the client.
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
            // The handler may have dropped the client, directly or by a send that found it stuck.
            // Its remaining requests are then abandoned.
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
            // A failed read returns -1, which would become a huge number as size_t.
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
            // Cleared before requests are resumed, so that their replies can queue another call.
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

// Example: 300000 pending bytes exceed the limit of 262144. The first call stores the time, a call
// 9 s later changes nothing, and one after 10 s drops the client. Slow progress above the limit
// does not restart the clock; only a call that finds 262144 or less clears it. Callers must expect
// the client to be gone afterwards.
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

void IPCServer::OnDisconnected(ClientId id) {
    auto client = clients_.take(id);
    if (!client) {
        return;
    }
    client->socket->deleteLater();
    emit clientDisconnected(id);
}

void IPCServer::DropClient(ClientId id, const QString& reason) {
    // Taking the entry out first makes a repeated or nested drop return here, so
    // clientDisconnected is emitted once per client, by this method or by OnDisconnected.
    auto client = clients_.take(id);
    if (!client) {
        return;
    }
    if (!reason.isEmpty()) {
        emit refused(id, "client dropped: " + reason);
    }
    // The signals are cut before abort(), which can emit disconnected while it runs.
    client->socket->disconnect(this);
    client->socket->abort();
    client->socket->deleteLater();
    emit clientDisconnected(id);
}

// Returns false for an unknown client or a packet above kMaxPacketSize, otherwise what WriteFrame
// reports. CheckOutput may drop the client after the write, so true does not mean that the id
// still exists.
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
