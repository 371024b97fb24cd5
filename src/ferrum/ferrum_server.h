// The communication server process: the IPC endpoint and its control endpoint, the poll timer,
// latency timers, the log and the trace file. The logic lives in ServerCore and
// RequestDispatcher; this is the thin Qt layer around them.
#pragma once

#include <QFile>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

#include "ferrum/link_config.h"
#include "ferrum/request_dispatcher.h"
#include "ferrum/server_core.h"
#include "ipc/server.h"

namespace merix::ferrum {

// Registered poll lists are read again this often.
inline constexpr int kPollPeriodMs = 200;
// A saved state reaches the disk at most this long after the save (its reply went out at once).
inline constexpr int kStateSyncDelayMs = 1000;
// Trace lines wait in memory at most this long, and up to this many bytes.
inline constexpr int kTraceFlushMs = 100;
inline constexpr qsizetype kTraceBufferBytes = 64 * 1024;

// The control endpoint's name beside the server's.
QString controlEndpointName(const QString& endpoint);

class FerrumServer : public QObject {
    Q_OBJECT
  public:
    // `tracePath` empty = no trace.
    FerrumServer(ServerConfig config, const QString& tracePath, QObject* parent = nullptr);
    ~FerrumServer() override;

    // Takes the locks of both endpoints and of the state files, then serves the endpoint, makes
    // the links and loads their retentive memory, and serves the control endpoint; false with a
    // reason when any of them is another server's or cannot be served. Only the locks and the
    // socket come first: no request is read before the event loop runs. Once only.
    bool start(const QString& endpoint, QString* error);

    // The link chooser program that asks the user which link an OpenConnection with option 0
    // opens; empty = none (option 0 opens the default link). Set on a started server with
    // several links, the log says which applies.
    void setChooserProgram(const QString& program);

  signals:
    void shutdownRequested();

  private:
    // What start makes once the endpoint listens: the trace, the core with the state files of
    // `stateLocks`, the handlers and timers.
    void setUp(StateFileLocks stateLocks);
    void log(const QString& line);
    void onRequest(ipc::IPCServer::ClientId client, const ipc::Packet& request);
    void onControl(ipc::IPCServer::ClientId client, const ipc::Packet& request);
    // Shows the chooser for the client's pending OpenConnection; its reply goes out when the
    // user has chosen. Other requests and clients are served meanwhile.
    void askUser(ipc::IPCServer::ClientId client, const LinkChoice& choice);
    void choiceMade(ipc::IPCServer::ClientId client);
    void cancelChoice(ipc::IPCServer::ClientId client);
    void sendNotices(const std::vector<Notice>& notices);
    // The client's poll updates that wait for it.
    void sendUpdates(ipc::IPCServer::ClientId client);
    void pollTick();
    // Writes the trace lines kept in memory.
    void flushTrace();
    // Arms the flush of saved states to the disk after a request that saved one.
    void noteSaves();

    // Everything a departing client touches (its choice, the core) is declared before the
    // endpoints, so it outlives them; the destructor closes the endpoints first all the same.
    ServerConfig config_;  // until start makes the core
    QString tracePath_;
    std::unique_ptr<QFile> trace_;  // open, or none
    QByteArray traceBuffer_;
    std::unique_ptr<ServerCore> core_;
    std::unique_ptr<RequestDispatcher> dispatcher_;
    QString chooserProgram_;
    struct PendingChoice {
        QProcess* chooser = nullptr;
        LinkChoice choice;
    };
    // At most one open chooser per client.
    QHash<ipc::IPCServer::ClientId, PendingChoice> choices_;
    QTimer pollTimer_;
    QTimer syncTimer_;
    QTimer traceTimer_;
    ipc::IPCServer server_;
    ipc::IPCServer control_;
};

}  // namespace merix::ferrum
