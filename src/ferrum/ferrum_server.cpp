#include "ferrum/ferrum_server.h"

#include <QDateTime>
#include <cstdio>

#include "ipc/endpoint.h"

namespace merix::ferrum {

QString controlEndpointName(const QString& endpoint) {
    return ipc::ControlEndpointName(endpoint);
}

FerrumServer::FerrumServer(ServerConfig config, const QString& tracePath, QObject* parent)
    : QObject(parent), server_(this), control_(this) {
    if (!tracePath.isEmpty()) {
        trace_.setFileName(tracePath);
        if (!trace_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            log("cannot open trace file " + tracePath + ": " + trace_.errorString());
        }
    }
    // Without a trace file the core gets no sink and builds no trace lines.
    std::function<void(const std::string&)> traceLine;
    if (trace_.isOpen()) {
        traceLine = [this](const std::string& line) {
            trace_.write(line.data(), qint64(line.size()));
            trace_.write("\n", 1);
            trace_.flush();
        };
    }
    core_ = std::make_unique<ServerCore>(
        std::move(config), [this](const std::string& line) { log(QString::fromStdString(line)); },
        traceLine);
    dispatcher_ = std::make_unique<RequestDispatcher>(*core_);

    server_.SetRequestHandler(
        [this](ipc::IPCServer::ClientId client, const ipc::Packet& p) { onRequest(client, p); });
    control_.SetRequestHandler(
        [this](ipc::IPCServer::ClientId client, const ipc::Packet& p) { onControl(client, p); });
    connect(&server_, &ipc::IPCServer::clientConnected, this,
            [this](quint64 client) { core_->noteClient(client); });
    connect(&server_, &ipc::IPCServer::clientDisconnected, this,
            [this](quint64 client) { core_->dropClient(client); });
    // A client's poll updates wait while it has output pending, so they never pile up.
    connect(&server_, &ipc::IPCServer::outputDrained, this, [this](quint64 client) {
        for (const PollUpdate& update : core_->takeUpdates(client))
            server_.SendPacket(client, RequestDispatcher::updatePacket(update));
    });
    connect(&server_, &ipc::IPCServer::refused, this, [this](quint64 client, const QString& why) {
        log(QString("client %1: %2").arg(client).arg(why));
    });
    connect(&control_, &ipc::IPCServer::refused, this,
            [this](quint64, const QString& why) { log("control: " + why); });
    pollTimer_.setInterval(kPollPeriodMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FerrumServer::pollTick);
}

FerrumServer::~FerrumServer() = default;

bool FerrumServer::start(const QString& endpoint, QString* error) {
    if (!server_.Listen(endpoint, error))
        return false;
    if (!control_.Listen(controlEndpointName(endpoint), error)) {
        server_.Close();
        return false;
    }
    pollTimer_.start();
    log(QString("serving endpoint \"%1\" (%2), %3 link(s), control on \"%4\"")
            .arg(endpoint, server_.SocketPath())
            .arg(core_->linkCount())
            .arg(controlEndpointName(endpoint)));
    return true;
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
    if (answer.delayMs == 0) {
        server_.SendPacket(client, answer.take());
        return;
    }
    // Latency: the PLC answers later; other clients are served meanwhile.
    QTimer::singleShot(int(answer.delayMs), this,
                       [this, client, answer = std::move(answer)]() mutable {
                           const auto packet = answer.take();
                           if (server_.HasClient(client))
                               server_.SendPacket(client, packet);
                       });
}

void FerrumServer::onControl(ipc::IPCServer::ClientId client, const ipc::Packet& request) {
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
        if (server_.HasClient(notice.client)) {
            server_.SendPacket(notice.client, RequestDispatcher::noticePacket(notice));
        }
    }
}

void FerrumServer::pollTick() {
    if (core_->pollCount() == 0)
        return;
    const auto ready = [this](ClientId client) { return server_.PendingOutput(client) == 0; };
    for (const PollUpdate& update : core_->pollAll(ready)) {
        if (server_.HasClient(update.client)) {
            server_.SendPacket(update.client, RequestDispatcher::updatePacket(update));
        }
    }
}

}  // namespace merix::ferrum
