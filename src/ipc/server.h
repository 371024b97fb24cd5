// Server side of the transport: one listening endpoint, many clients, checked frames. The
// listening socket and every client's socket are plain local (Unix domain) socket descriptors
// that this server alone reads and writes, each watched by socket notifiers of its own (reading
// while the client is within its output bound, writing while output waits for it). Under the
// epoll event dispatcher (ipc/epoll_dispatcher.h) they all sit in the loop's one epoll set: a
// wake-up costs the same with one client or with many, and names the client at once. The server
// needs nothing of Qt Network.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "files/file_lock.h"
#include "ipc/frame.h"
#include "ipc/message.h"

class QSocketNotifier;

namespace merix::ipc {

// Output a client has not taken yet, beyond what the system's socket buffer holds (it waits in
// the server's own buffer for the client, in order, sent as the socket takes it). Above this
// the server reads no more requests of the client (so it makes no more replies for it); a client
// that stays above it for kStuckClientGrace is dropped.
inline constexpr qint64 kClientOutputLimit = 256 * 1024;
inline constexpr std::chrono::milliseconds kStuckClientGrace{10000};

// Listens on a named endpoint and hands every well-formed request to a handler. Frames that fail
// the checks are refused with an error frame; a client whose stream cannot be framed any more is
// dropped. Only processes of this user are accepted. What a client does not read is bounded per
// client (kClientOutputLimit).
class IPCServer : public QObject {
    Q_OBJECT
  public:
    using ClientId = quint64;
    using RequestHandler = std::function<void(ClientId client, const Packet& request)>;

    explicit IPCServer(QObject* parent = nullptr);
    ~IPCServer() override;

    // Starts serving `endpointName`. The server first takes the endpoint's lock (a lock file
    // beside the socket); only the holder touches the socket path, so of servers started at
    // once on one endpoint exactly one serves. Fails with a reason when the name or its folder
    // is not acceptable, or when another server holds the endpoint; a stale socket file (no
    // holder) is removed.
    bool Listen(const QString& endpointName, QString* error);
    // Takes only the endpoint's lock (as Listen does first), so that a caller can claim what
    // else it needs before it touches anything; Listen then serves the reserved endpoint.
    bool Reserve(const QString& endpointName, QString* error);
    // Drops every client, stops listening, removes the socket file when it is still the one
    // this server made, and gives up the endpoint.
    void Close();
    bool IsListening() const;
    QString SocketPath() const { return path_; }

    void SetRequestHandler(RequestHandler handler) { handler_ = std::move(handler); }

    // Answers a request: `response`'s type, the request id, `result`, the response's body.
    bool SendReply(ClientId client, uint32_t requestId, IPCMessage& response, uint32_t result);
    // Answers a request with no body, under the given type.
    bool SendEmptyReply(ClientId client, uint16_t type, uint32_t requestId, uint32_t result);
    // Sends an unsolicited message (kind notice, request id 0).
    bool SendNotice(ClientId client, IPCMessage& notice);
    bool SendError(ClientId client, uint16_t type, uint32_t requestId, ErrorCode code,
                   const QString& reason);
    // Sends a finished packet as one frame.
    bool SendPacket(ClientId client, std::span<const uint8_t> packet);

    bool HasClient(ClientId client) const { return clients_.contains(client); }
    // Bytes sent to the client that wait in this process for the client to take them (0 for an
    // unknown client).
    qint64 PendingOutput(ClientId client) const;
    QList<ClientId> Clients() const { return clients_.keys(); }
    void DropClient(ClientId client, const QString& reason);

  signals:
    void clientConnected(quint64 client);
    void clientDisconnected(quint64 client);
    // A frame or client was refused; the server keeps serving the others.
    void refused(quint64 client, const QString& reason);
    // Everything sent to the client has left this process (PendingOutput is 0 again).
    void outputDrained(quint64 client);

  private:
    struct Client;
    void OnNewConnection();
    // Watches for what the client waits for now: its requests while it is within its output
    // bound, room in its socket while output waits for it.
    void Watch(Client& client);
    // Takes (or stops taking) connections on the listening socket.
    void WatchListening(bool on);
    // Reads what the client sent and serves the requests in it.
    void OnReadable(ClientId id);
    // Serves the requests already read, while the client's output stays within its bound.
    void ServeBuffered(ClientId id, const std::shared_ptr<Client>& client);
    // Sends what waits in the client's buffer as far as its socket takes it.
    void OnWritable(ClientId id);
    // Stops watching a client's socket and closes it.
    void Release(Client& client);
    // Notes a client over its output limit, and drops one that stayed over it too long.
    void CheckOutput(ClientId id);
    void CheckStuckClients();

    int listenFd_ = -1;
    QSocketNotifier* listening_ = nullptr;  // on listenFd_
    QString path_;
    files::FileLock lock_;
    QString reserved_;      // the socket path whose lock this server holds
    QString reservedName_;  // and the endpoint name it was reserved under
    // The socket file this server made (device and inode): Close removes only that one.
    std::pair<quint64, quint64> boundFile_{0, 0};
    RequestHandler handler_;
    QHash<ClientId, std::shared_ptr<Client>> clients_;
    ClientId nextId_ = 0;
    QTimer stuckCheck_;
};

}  // namespace merix::ipc
