#include "ferrum/ferrum_server.h"

#include <QDateTime>
#include <cstdio>

#include "ipc/endpoint.h"
#include "link/link_description.h"

namespace merix::ferrum {

QString controlEndpointName(const QString& endpoint) {
    return ipc::ControlEndpointName(endpoint);
}

FerrumServer::FerrumServer(ServerConfig config, const QString& tracePath, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      tracePath_(tracePath),
      server_(this),
      control_(this) {}

void FerrumServer::setUp(StateFileLocks stateLocks) {
    if (!tracePath_.isEmpty()) {
        trace_ = std::make_unique<QFile>(tracePath_);
        if (!trace_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            log("cannot open trace file " + tracePath_ + ": " + trace_->errorString());
            trace_.reset();
        }
    }
    // Without a trace file the core gets no sink and builds no trace lines. The lines wait in
    // memory and go out in one write: kTraceFlushMs after the first of them, when they fill
    // kTraceBufferBytes, before a control command is answered, and when the server stops.
    std::function<void(const std::string&)> traceLine;
    if (trace_) {
        traceLine = [this](const std::string& line) {
            traceBuffer_.append(line.data(), qsizetype(line.size()));
            traceBuffer_.append('\n');
            if (traceBuffer_.size() >= kTraceBufferBytes)
                flushTrace();
            else if (!traceTimer_.isActive())
                traceTimer_.start();
        };
    }
    traceTimer_.setSingleShot(true);
    traceTimer_.setInterval(kTraceFlushMs);
    connect(&traceTimer_, &QTimer::timeout, this, &FerrumServer::flushTrace);
    core_ = std::make_unique<ServerCore>(
        std::move(config_), [this](const std::string& line) { log(QString::fromStdString(line)); },
        traceLine);
    core_->setChooserAvailable(!chooserProgram_.isEmpty());
    core_->openStateFiles(std::move(stateLocks));
    dispatcher_ = std::make_unique<RequestDispatcher>(*core_);

    server_.SetRequestHandler(
        [this](ipc::IPCServer::ClientId client, const ipc::Packet& p) { onRequest(client, p); });
    control_.SetRequestHandler(
        [this](ipc::IPCServer::ClientId client, const ipc::Packet& p) { onControl(client, p); });
    connect(&server_, &ipc::IPCServer::clientConnected, this,
            [this](quint64 client) { core_->noteClient(client); });
    connect(&server_, &ipc::IPCServer::clientDisconnected, this, [this](quint64 client) {
        cancelChoice(client);
        core_->dropClient(client);
    });
    // A client's poll updates wait while it has output pending, so they never pile up.
    connect(&server_, &ipc::IPCServer::outputDrained, this,
            [this](quint64 client) { sendUpdates(client); });
    connect(&server_, &ipc::IPCServer::refused, this, [this](quint64 client, const QString& why) {
        log(QString("client %1: %2").arg(client).arg(why));
    });
    connect(&control_, &ipc::IPCServer::refused, this,
            [this](quint64, const QString& why) { log("control: " + why); });
    pollTimer_.setInterval(kPollPeriodMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FerrumServer::pollTick);
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(kStateSyncDelayMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] { core_->syncState(); });
}

FerrumServer::~FerrumServer() {
    // Clients leave while the whole server still stands: each departure cancels the client's
    // choice and drops it from the core.
    pollTimer_.stop();
    control_.Close();
    server_.Close();
    for (const auto client : choices_.keys())
        cancelChoice(client);
    if (core_)
        core_->syncState();
    flushTrace();
}

void FerrumServer::flushTrace() {
    traceTimer_.stop();
    if (traceBuffer_.isEmpty() || !trace_)
        return;
    if (trace_->write(traceBuffer_) != traceBuffer_.size() || !trace_->flush())
        log("trace file " + trace_->fileName() + " not written: " + trace_->errorString());
    traceBuffer_.clear();
}

void FerrumServer::noteSaves() {
    if (!syncTimer_.isActive() && core_->stateUnsynced())
        syncTimer_.start();
}

bool FerrumServer::start(const QString& endpoint, QString* error) {
    // Everything is claimed before anything is touched: of servers started at once on one
    // endpoint or state file, one gets all the locks, and the others leave its files alone.
    if (core_) {
        if (error)
            *error = "the server is started already";
        return false;
    }
    const QString control = controlEndpointName(endpoint);
    std::string stateError;
    std::optional<StateFileLocks> stateLocks;
    if (!server_.Reserve(endpoint, error) || !control_.Reserve(control, error) ||
        !(stateLocks = lockStateFiles(stateFilesOf(config_), &stateError))) {
        if (!stateError.empty() && error)
            *error = QString::fromStdString(stateError);
        server_.Close();
        control_.Close();
        return false;
    }
    // Clients may connect from here on. What they send is read only once the event loop runs,
    // after everything below: the retentive memory is loaded before the first request is served.
    if (!server_.Listen(endpoint, error)) {
        server_.Close();
        control_.Close();
        return false;
    }
    setUp(std::move(*stateLocks));
    if (!control_.Listen(control, error)) {
        server_.Close();
        control_.Close();
        return false;
    }
    pollTimer_.start();
    log(QString("serving endpoint \"%1\" (%2), %3 link(s), control on \"%4\"")
            .arg(endpoint, server_.SocketPath())
            .arg(core_->linkCount())
            .arg(control));
    return true;
}

void FerrumServer::setChooserProgram(const QString& program) {
    chooserProgram_ = program;
    if (!core_)
        return;  // applied when the server starts
    core_->setChooserAvailable(!program.isEmpty());
    if (core_->linkCount() > 1) {
        log(chooserProgram_.isEmpty()
                ? QString("option 0 opens the default link (no chooser can be shown)")
                : QString("option 0 asks the user which link to open (%1)").arg(chooserProgram_));
    }
}

void FerrumServer::log(const QString& line) {
    const QString stamped =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + " ferrum: " + line + "\n";
    std::fputs(stamped.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void FerrumServer::onRequest(ipc::IPCServer::ClientId client, const ipc::Packet& request) {
    Answer answer = dispatcher_->handle(client, request);
    if (!answer.refusal.empty()) {
        log(QString("client %1: %2").arg(client).arg(QString::fromStdString(answer.refusal)));
    }
    if (answer.choice) {
        askUser(client, *answer.choice);
        return;
    }
    if (answer.delayMs == 0) {
        std::vector<uint8_t> packet = answer.take();
        server_.SendPacket(client, packet);
        dispatcher_->recycle(std::move(packet));
        noteSaves();
        if (answer.updatesFollow && server_.PendingOutput(client) == 0)
            sendUpdates(client);
        return;
    }
    // Latency: the PLC answers later; other clients are served meanwhile.
    QTimer::singleShot(int(answer.delayMs), this,
                       [this, client, answer = std::move(answer)]() mutable {
                           const auto packet = answer.take();
                           noteSaves();
                           if (server_.HasClient(client))
                               server_.SendPacket(client, packet);
                       });
}

void FerrumServer::askUser(ipc::IPCServer::ClientId client, const LinkChoice& choice) {
    // choices_ holds one entry per client, and inserting a second would lose track of the first
    // chooser. The extra request is therefore answered at once with 0, the number that also means
    // cancelled.
    if (choices_.contains(client)) {
        log(QString("client %1: a link choice is open already; the second one answers 0")
                .arg(client));
        server_.SendPacket(client, choice.reply(0));
        return;
    }
    auto* chooser = new QProcess(this);
    chooser->setProgram(chooserProgram_);
    chooser->setArguments({"--owner", QString::number(choice.owner), "--preselect",
                           QString::number(choice.preselected)});
    chooser->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The entry and the connections must be in place before start(), which can report a failure
    // while it is still running; choiceMade then looks for this entry.
    choices_.insert(client, PendingChoice{chooser, choice});
    connect(chooser, &QProcess::finished, this, [this, client] { choiceMade(client); });
    connect(chooser, &QProcess::errorOccurred, this, [this, client](QProcess::ProcessError e) {
        // A process that never started emits no finished signal, so this case is handled here.
        // Other errors are left to finished, as after a crash.
        if (e == QProcess::FailedToStart)
            choiceMade(client);
    });
    chooser->start();
    if (!choices_.contains(client))
        return;  // it could not be started, and the default link has been answered
    // The chooser reads the links from its input, one description a line.
    QByteArray links;
    for (size_t i = 0; i < core_->linkCount(); ++i)
        links +=
            QByteArray::fromStdString(link::FormatLinkDescription(core_->describeLink(i))) + '\n';
    chooser->write(links);
    // Closing the channel gives the chooser the end of its input once the links are written, so it
    // can tell that the list is complete.
    chooser->closeWriteChannel();
}

void FerrumServer::choiceMade(ipc::IPCServer::ClientId client) {
    const auto it = choices_.find(client);
    if (it == choices_.end())
        return;
    PendingChoice pending = it.value();
    // The entry is removed before the reply is built, so a further signal for this client finds
    // nothing and the choice is answered once.
    choices_.erase(it);
    QProcess* chooser = pending.chooser;
    chooser->disconnect(this);
    // The chooser prints the chosen link's number (0 = cancelled). One that could not be shown
    // leaves the choice to the server, as without a display: the default link.
    bool ok = false;
    // An output of "2" and a line end is trimmed and read as 2; empty or other text clears `ok`
    // and leads to the default link.
    uint32_t choice = chooser->readAllStandardOutput().trimmed().toUInt(&ok);
    if (chooser->error() == QProcess::FailedToStart ||
        chooser->exitStatus() != QProcess::NormalExit || chooser->exitCode() != 0 || !ok) {
        log(QString("client %1: the link chooser did not answer (%2); the default link opens")
                .arg(client)
                .arg(chooser->error() == QProcess::FailedToStart
                         ? chooser->errorString()
                         : QString("exit code %1").arg(chooser->exitCode())));
        choice = pending.choice.preselected;
    }
    // This runs inside a signal of the chooser itself, so the object may only be deleted later,
    // from the event loop.
    chooser->deleteLater();
    if (server_.HasClient(client))
        server_.SendPacket(client, pending.choice.reply(choice));
}

// Ends a choice without a reply, when its client has left or the server is being destroyed. A
// client without an open chooser is ignored.
void FerrumServer::cancelChoice(ipc::IPCServer::ClientId client) {
    const auto it = choices_.find(client);
    if (it == choices_.end())
        return;
    // Nobody waits for this choice any more: the chooser goes.
    QProcess* chooser = it.value().chooser;
    choices_.erase(it);
    // Disconnecting first keeps the finished signal that follows kill() from reaching choiceMade.
    chooser->disconnect(this);
    chooser->kill();
    // Waits at most one second for the killed process to end, and blocks the event loop meanwhile.
    chooser->waitForFinished(1000);
    chooser->deleteLater();
}

void FerrumServer::onControl(ipc::IPCServer::ClientId client, const ipc::Packet& request) {
    // Whoever asks the server something sees the trace of everything answered before.
    flushTrace();
    ControlOutcome outcome = handleControl(*core_, request);
    if (!outcome.refusal.empty())
        log("control: " + QString::fromStdString(outcome.refusal));
    control_.SendPacket(client, outcome.reply);
    sendNotices(outcome.notices);
    if (outcome.shutdown) {
        log("shutdown requested");
        QTimer::singleShot(0, this, &FerrumServer::shutdownRequested);
    }
}

void FerrumServer::sendNotices(const std::vector<Notice>& notices) {
    for (const Notice& notice : notices) {
        // A notice may name a client that is no longer connected; it is skipped.
        if (server_.HasClient(notice.client)) {
            server_.SendPacket(notice.client, RequestDispatcher::noticePacket(notice));
        }
    }
}

void FerrumServer::sendUpdates(ipc::IPCServer::ClientId client) {
    for (const PollUpdate& update : core_->takeUpdates(client))
        server_.SendPacket(client, RequestDispatcher::updatePacket(update));
}

void FerrumServer::pollTick() {
    if (core_->pollCount() == 0)
        return;
    // A client counts as ready when nothing it was sent is still waiting for output. One that
    // reads slowly gets its update from the outputDrained handler, through takeUpdates.
    const auto ready = [this](ClientId client) { return server_.PendingOutput(client) == 0; };
    for (const PollUpdate& update : core_->pollAll(ready)) {
        if (server_.HasClient(update.client)) {
            server_.SendPacket(update.client, RequestDispatcher::updatePacket(update));
        }
    }
}

}  // namespace merix::ferrum
