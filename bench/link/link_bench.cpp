// A one-item transfer through a real ferrum against a bare local-socket ping-pong of the same
// frame sizes, and ferrum's throughput with 1, 8 and 64 clients at once.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ipc/endpoint.h"
#include "ipc/frame.h"
#include "link/messages.h"
#include "link/plc_connection.h"
#include "link/server_link.h"

namespace {

using namespace merix;
using namespace merix::link;

void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "link_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// One ferrum for the whole run, on a private endpoint.
class Ferrum {
  public:
    static Ferrum& Instance() {
        static Ferrum ferrum;
        return ferrum;
    }
    bool up() const { return up_; }
    const QString& endpoint() const { return endpoint_; }
    ~Ferrum() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

  private:
    Ferrum() : endpoint_(QString("link-bench-%1").arg(getpid())) {
        EnsureApplication();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ipc::kEndpointEnvironment, endpoint_);
        env.remove("FERRUM_STATE_DIR");
        process_.setProcessEnvironment(env);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QCoreApplication::applicationDirPath() + "/ferrum", {});
        const auto path = ipc::ResolveEndpoint(endpoint_, nullptr);
        QElapsedTimer clock;
        clock.start();
        while (path && clock.elapsed() < 10000 && process_.state() != QProcess::NotRunning) {
            QLocalSocket probe;
            probe.connectToServer(*path);
            if (probe.waitForConnected(100)) {
                up_ = true;
                break;
            }
            QThread::msleep(20);
        }
    }
    QString endpoint_;
    QProcess process_;
    bool up_ = false;
};

// A link with an open, attached connection.
struct Session {
    ServerLink link;
    PlcConnection plc;
    bool ok = false;
    explicit Session(const QString& endpoint) {
        LaunchSettings noLaunch;
        noLaunch.program = "/nonexistent/ferrum";
        link.SetLaunchSettings(noLaunch);
        link.SetEndpointName(endpoint);
        if (link.Connect(nullptr, kProgramClientKind) == 0) {
            return;
        }
        const uint32_t id = link.OpenConnection(0, 0);
        ok = id != 0 && plc.Attach(&link, id) == 1;
    }
    ~Session() { plc.link = nullptr; }
};

// Frame sizes of the one-item read of one R word.
std::pair<size_t, size_t> TransferFrameSizes() {
    TransferList list(false, new MemoryItem(kAreaRegisters, 4017, 1, 2));
    IPCTransferReq request(1, &list, 0, nullptr);
    IPCTransferResp reply(&list);
    return {ipc::kLengthPrefixSize + request.Pack().size(),
            ipc::kLengthPrefixSize + reply.Pack().size()};
}

void BM_TransferThroughFerrum(benchmark::State& state) {
    Ferrum& ferrum = Ferrum::Instance();
    if (!ferrum.up()) {
        state.SkipWithError("ferrum did not come up");
        return;
    }
    Session session(ferrum.endpoint());
    if (!session.ok) {
        state.SkipWithError("no connection");
        return;
    }
    uint8_t word[2] = {};
    TransferList list(false, new MemoryItem(kAreaRegisters, 4017, 1, 2, word));
    for (auto _ : state) {
        if (session.plc.Transfer(&list, 0) != 0) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransferThroughFerrum)->Unit(benchmark::kMicrosecond);

// Answers every `requestSize` bytes with `replySize` bytes, on a thread of its own.
class PongServer : public QThread {
  public:
    PongServer(QString path, size_t requestSize, size_t replySize)
        : path_(std::move(path)), requestSize_(requestSize), replySize_(replySize) {}
    std::atomic<bool> listening{false};

  protected:
    void run() override {
        QLocalServer server;
        QLocalServer::removeServer(path_);
        if (!server.listen(path_)) {
            return;
        }
        listening = true;
        if (!server.waitForNewConnection(10000)) {
            return;
        }
        QLocalSocket* socket = server.nextPendingConnection();
        const QByteArray reply(qsizetype(replySize_), 'r');
        qint64 pending = 0;
        while (socket->state() == QLocalSocket::ConnectedState) {
            if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(1000)) {
                continue;
            }
            pending += socket->read(1 << 16).size();
            while (pending >= qint64(requestSize_)) {
                pending -= qint64(requestSize_);
                socket->write(reply);
                socket->flush();
            }
        }
    }

  private:
    QString path_;
    size_t requestSize_;
    size_t replySize_;
};

void BM_BareLocalSocketPingPong(benchmark::State& state) {
    EnsureApplication();
    const auto [requestSize, replySize] = TransferFrameSizes();
    const auto path = ipc::ResolveEndpoint(QString("link-bench-pong-%1").arg(getpid()), nullptr);
    if (!path) {
        state.SkipWithError("no endpoint folder");
        return;
    }
    PongServer server(*path, requestSize, replySize);
    server.start();
    while (!server.listening && server.isRunning()) {
        QThread::msleep(1);
    }
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("pong server unreachable");
        server.wait();
        return;
    }
    const QByteArray request(qsizetype(requestSize), 'q');
    for (auto _ : state) {
        socket.write(request);
        socket.flush();
        qint64 got = 0;
        while (got < qint64(replySize)) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000)) {
                state.SkipWithError("no pong");
                break;
            }
            got += socket.read(qint64(replySize) - got).size();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["request_bytes"] = double(requestSize);
    state.counters["reply_bytes"] = double(replySize);
    socket.disconnectFromServer();
    server.wait();
}
BENCHMARK(BM_BareLocalSocketPingPong)->Unit(benchmark::kMicrosecond);

// `clients` links at once, each on a thread of its own (with an event loop for semi-sync calls),
// each doing one-item transfers back to back.
void BM_FerrumThroughput(benchmark::State& state) {
    Ferrum& ferrum = Ferrum::Instance();
    if (!ferrum.up()) {
        state.SkipWithError("ferrum did not come up");
        return;
    }
    const int clients = int(state.range(0));
    constexpr int kTransfersPerClient = 200;
    for (auto _ : state) {
        std::barrier start(clients + 1);
        std::barrier finish(clients + 1);
        std::atomic<int> failures{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back(QThread::create([&] {
                Session session(ferrum.endpoint());
                uint8_t word[2] = {};
                TransferList list(false, new MemoryItem(kAreaRegisters, 4017, 1, 2, word));
                start.arrive_and_wait();
                for (int i = 0; i < kTransfersPerClient && session.ok; ++i) {
                    IPCTransferResp reply(&list);
                    IPCTransferReq request(session.plc.connectionId, &list, 0, &reply);
                    if (session.link.SendSyncMessage(request) != 0u) {
                        ++failures;
                        break;
                    }
                }
                if (!session.ok) {
                    ++failures;
                }
                if (failures > 0) {
                    qWarning("client: %s", qPrintable(session.link.LastError()));
                }
                finish.arrive_and_wait();
            }));
            threads.back()->start();
        }
        start.arrive_and_wait();
        const auto begin = std::chrono::steady_clock::now();
        finish.arrive_and_wait();
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        for (auto& thread : threads) {
            thread->wait();
        }
        if (failures > 0) {
            state.SkipWithError("a client failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    state.SetItemsProcessed(state.iterations() * clients * kTransfersPerClient);
}
BENCHMARK(BM_FerrumThroughput)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
