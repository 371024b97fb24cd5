// The exchange against its floors, side by side in one run:
// - a one-item transfer through a real ferrum (the project's client; a bare C client) against a
//   bare blocking AF_UNIX ping-pong in C and a bare Qt local-socket ping-pong of the same sizes;
// - 64 C clients at once against ferrum and against a bare epoll server answering the same
//   frames (rate and server CPU per transfer); ferrum with 1, 8 and 64 of the project's clients;
// - the complete write of the largest configuration against its own round trips on the C floor;
// - as ratios measured side by side, round by round: the largest write with the trace on and the
//   state on a real disk over its C floor (floor_ratio), and the server's CPU per transfer over
//   the epoll server's (cpu_ratio), for this build and (before=1) for the ferrum program that
//   LINK_BENCH_BEFORE names.
// Compare the medians: ./link_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
// Ratios: LINK_BENCH_BEFORE=/old/ferrum taskset -c N ./link_bench --benchmark_filter=Over
// (the one-item transfers also take before=1 with it).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "../support/median.h"
#include "../support/silent_window.h"
#include "ferrum_harness.h"
#include "floor.h"
#include "ipc/endpoint.h"
#include "ipc/frame.h"
#include "link/link_plc_access.h"
#include "link/messages.h"
#include "link/plc_connection.h"
#include "link/server_link.h"
#include "procedures/procedures.h"
#include "ui/remembering_display.h"

namespace {

using namespace merix;
using namespace merix::link;

// A core application, made before the harness would make a widget one: the exchange is measured
// on the event loop the programs that only talk to the server run.
void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "link_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// The ferrums of the whole run, each on a private endpoint, through the test support's harness:
// this build's, untraced and without state (Instance), or as users run it with a trace and its
// state on a real disk (Kept); the same for the program named by LINK_BENCH_BEFORE, an earlier
// build to compare with in the same run (not up when it is not set).
class Servers {
  public:
    static test::Ferrum& Instance() {
        static test::Ferrum ferrum(Options(std::nullopt, false));
        return ferrum;
    }
    static test::Ferrum& Kept(bool before) {
        static test::Ferrum now(Options(std::nullopt, true));
        static test::Ferrum earlier(Options(qEnvironmentVariable("LINK_BENCH_BEFORE"), true));
        return before ? earlier : now;
    }
    static test::Ferrum& Untraced(bool before) {
        static test::Ferrum earlier(Options(qEnvironmentVariable("LINK_BENCH_BEFORE"), false));
        return before ? earlier : Instance();
    }

  private:
    // `kept`: --trace and the built-in link's state in a folder of the working directory (the
    // build tree: a real disk, not a memory file system).
    static test::FerrumOptions Options(std::optional<QString> program, bool kept) {
        EnsureApplication();
        test::FerrumOptions options;
        options.trace = kept;
        options.keepState = kept;
        options.program = std::move(program);
        options.quiet = true;
        if (kept)
            options.folderTemplate = QDir::current().filePath("link-bench-XXXXXX");
        return options;
    }
};

// The socket file of a server's endpoint, for the bare clients.
std::string SocketPath(const test::Ferrum& ferrum) {
    return ipc::ResolveEndpoint(ferrum.endpoint(), nullptr).value_or(QString()).toStdString();
}

// A link with an open, attached connection.
struct Session {
    ServerLink link;
    PlcConnection plc;
    bool ok = false;
    // Connects, opens a connection and attaches it; ok becomes true only when the last step
    // succeeds. The return codes differ: Connect fails with 0, an id of 0 is no connection, and
    // Attach must give 1.
    explicit Session(const QString& endpoint) {
        LaunchSettings noLaunch;
        // A launch from this link would find nothing to start at this path, so the session depends
        // on the server already at `endpoint`.
        noLaunch.program = "/nonexistent/ferrum";
        link.SetLaunchSettings(noLaunch);
        link.SetEndpointName(endpoint);
        if (link.Connect(nullptr, kProgramClientKind) == 0) {
            return;
        }
        const uint32_t id = link.OpenConnection(0, 0);
        ok = id != 0 && plc.Attach(&link, id) == 1;
    }
    // Members are destroyed in reverse order, plc before link; with its pointer cleared, plc has
    // no link to act on as it goes.
    ~Session() { plc.link = nullptr; }
};

// The frames of a one-list transfer: the request as sent on connection `connectionId`, and a
// reply with result 0.
struct TransferFrames {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    size_t replySize = 0;
};
// Builds both messages and encodes them without sending anything, so the floors can use the exact
// sizes of the real exchange. No reply object is needed for the request, hence the nullptr.
TransferFrames FramesOf(TransferList& list, uint32_t connectionId) {
    IPCTransferReq request(connectionId, &list, 0, nullptr);
    request.SetKind(ipc::FrameKind::Request);
    request.SetRequestId(1);
    IPCTransferResp reply(&list);
    reply.SetKind(ipc::FrameKind::Reply);
    reply.SetRequestId(1);
    auto replyFrame = ipc::EncodeFrame(reply.Pack());
    // Taken before the move: the braces below are evaluated left to right, so reading the size
    // there after the move would meet an emptied vector.
    const size_t replySize = replyFrame.size();
    return {ipc::EncodeFrame(request.Pack()), std::move(replyFrame), replySize};
}

// The one-item read of one R word that every single-transfer benchmark does.
TransferFrames OneItemFrames(uint32_t connectionId = 1) {
    TransferList list(false, new MemoryItem(kAreaRegisters, 4017, 1, 2));
    return FramesOf(list, connectionId);
}

std::pair<size_t, size_t> TransferFrameSizes() {
    const TransferFrames frames = OneItemFrames();
    return {frames.request.size(), frames.replySize};
}

// A bare C client of ferrum: a plain socket with a connection opened on it.
struct CClient {
    int fd = -1;
    uint32_t connectionId = 0;
    std::vector<uint8_t> reply;
    // Sends one open request and keeps the id from its answer. Without a socket, or if the
    // exchange fails, connectionId stays 0.
    explicit CClient(const std::string& path) : fd(bench::ConnectUnix(path)) {
        if (fd < 0) {
            return;
        }
        ipc::IPCSimpleMessage open(kOpenConnection, 0, 0);
        open.SetKind(ipc::FrameKind::Request);
        open.SetRequestId(1);
        const auto frame = ipc::EncodeFrame(open.Pack());
        if (bench::WriteAll(fd, frame.data(), frame.size()) && bench::ReadFrame(fd, reply) &&
            reply.size() >= ipc::kLengthPrefixSize + ipc::kHeaderSize) {
            // The result starts 8 bytes after the length prefix and is little-endian: 05 01 00 00
            // gives 261.
            const uint8_t* result = reply.data() + ipc::kLengthPrefixSize + 8;
            connectionId = uint32_t(result[0]) | uint32_t(result[1]) << 8 |
                           uint32_t(result[2]) << 16 | uint32_t(result[3]) << 24;
        }
    }
    ~CClient() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;
    bool ok() const { return fd >= 0 && !reply.empty(); }
    // Waits for the reply before it returns, so one request at most is under way per client and
    // the same frame can be sent again with the same request id. The answer stays in reply until
    // the next call overwrites it.
    bool Exchange(const std::vector<uint8_t>& request) {
        return bench::WriteAll(fd, request.data(), request.size()) && bench::ReadFrame(fd, reply);
    }
};

// Through this build's ferrum (before=0) or the one LINK_BENCH_BEFORE names (before=1).
void BM_TransferThroughFerrum(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Untraced(state.range(0) == 1);
    if (!ferrum.up()) {
        state.SkipWithError("ferrum did not come up (LINK_BENCH_BEFORE names the earlier one)");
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
BENCHMARK(BM_TransferThroughFerrum)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The floor: blocking write and read of the same frame sizes on an AF_UNIX socket pair in C,
// the server in a process of its own like ferrum (argument 0), or on a thread (1).
void BM_BareCPingPong(benchmark::State& state) {
    const auto [requestSize, replySize] = TransferFrameSizes();
    bench::PingPongServer server({{requestSize, replySize}},
                                 state.range(0) == 0 ? bench::PingPongServer::Where::OwnProcess
                                                     : bench::PingPongServer::Where::Thread);
    std::vector<uint8_t> request(requestSize, 'q');
    std::vector<uint8_t> reply(replySize);
    for (auto _ : state) {
        if (!bench::WriteAll(server.clientFd(), request.data(), request.size()) ||
            !bench::ReadExactly(server.clientFd(), reply.data(), reply.size())) {
            state.SkipWithError("no pong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCPingPong)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same bare C client talking to ferrum: what the server side alone costs above the floor.
void BM_CClientThroughFerrum(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Untraced(state.range(0) == 1);
    if (!ferrum.up()) {
        state.SkipWithError("ferrum did not come up (LINK_BENCH_BEFORE names the earlier one)");
        return;
    }
    CClient client(SocketPath(ferrum));
    if (!client.ok()) {
        state.SkipWithError("no connection");
        return;
    }
    const TransferFrames frames = OneItemFrames(client.connectionId);
    for (auto _ : state) {
        if (!client.Exchange(frames.request) || client.reply.size() != frames.replySize) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CClientThroughFerrum)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Answers every `requestSize` bytes with `replySize` bytes, on a thread of its own.
class PongServer : public QThread {
  public:
    PongServer(QString path, size_t requestSize, size_t replySize)
        : path_(std::move(path)), requestSize_(requestSize), replySize_(replySize) {}
    std::atomic<bool> listening{false};

  protected:
    // The server and its socket are created here, not in the constructor, so that they belong to
    // this thread. No event loop runs: the waitFor calls drive the sockets. One client is served,
    // and the thread ends when it disconnects.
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
            // Stream reads do not follow request borders, so bytes are counted: with requests of
            // 40, a read of 100 yields two replies and leaves 20 for the next.
            while (pending >= qint64(requestSize_)) {
                pending -= qint64(requestSize_);
                socket->write(reply);
                // The write above only queues the bytes, and with no event loop to send them,
                // flush passes them to the socket at once.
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
    // Waits until the name can be connected to; isRunning ends the wait when listen has failed and
    // the thread has returned.
    while (!server.listening && server.isRunning()) {
        QThread::msleep(1);
    }
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("pong server unreachable");
        // A QThread must not be destroyed while it runs, so even this path waits; the server gives
        // up after its ten seconds without a client.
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
    // Disconnecting comes first: the server's loop ends on the lost connection, and waiting before
    // that would block for good.
    socket.disconnectFromServer();
    server.wait();
}
BENCHMARK(BM_BareLocalSocketPingPong)->Unit(benchmark::kMicrosecond);

// `clients` links at once, each on a thread of its own (with an event loop for semi-sync calls),
// each doing one-item transfers back to back.
void BM_FerrumThroughput(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Instance();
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

// `clients` bare C clients at once, each on a thread, each doing `perClient` one-item transfers
// back to back against the server at `path`: the wall time, and the server's CPU per transfer
// (from `serverCpuMicros`). Nothing when a client failed.
template <class Cpu>
std::optional<std::pair<double, double>> CClientsRound(const std::string& path, int clients,
                                                       int perClient, Cpu serverCpuMicros) {
    std::barrier start(clients + 1);
    std::barrier finish(clients + 1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            CClient client(path);
            const TransferFrames frames = OneItemFrames(client.connectionId);
            start.arrive_and_wait();
            for (int i = 0; i < perClient && client.ok(); ++i) {
                if (!client.Exchange(frames.request)) {
                    ++failures;
                    break;
                }
            }
            failures += client.ok() ? 0 : 1;
            finish.arrive_and_wait();
        });
    }
    start.arrive_and_wait();
    const double cpuBefore = serverCpuMicros();
    const auto begin = std::chrono::steady_clock::now();
    finish.arrive_and_wait();
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    const double cpu = serverCpuMicros() - cpuBefore;
    for (auto& thread : threads) {
        thread.join();
    }
    if (failures > 0) {
        return std::nullopt;
    }
    return std::pair{std::chrono::duration<double>(elapsed).count(),
                     cpu / (double(clients) * perClient)};
}

template <class Cpu>
void RunCClients(benchmark::State& state, const std::string& path, Cpu serverCpuMicros) {
    const int clients = int(state.range(0));
    constexpr int kTransfersPerClient = 200;
    double cpu = 0;
    for (auto _ : state) {
        const auto round = CClientsRound(path, clients, kTransfersPerClient, serverCpuMicros);
        if (!round) {
            state.SkipWithError("a client failed");
            break;
        }
        cpu += round->second;
        state.SetIterationTime(round->first);
    }
    const double transfers = double(state.iterations()) * clients * kTransfersPerClient;
    state.SetItemsProcessed(int64_t(transfers));
    state.counters["server_cpu_us"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0;
}

void BM_CClientsThroughFerrum(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Instance();
    if (!ferrum.up()) {
        state.SkipWithError("ferrum did not come up");
        return;
    }
    RunCClients(state, SocketPath(ferrum), [&] { return bench::ProcessCpuMicros(ferrum.pid()); });
}
BENCHMARK(BM_CClientsThroughFerrum)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A server that does no work: epoll, read, and a write of a canned reply frame (the open request
// is answered the same way: result 0, which the clients take as their connection).
void BM_CClientsThroughEpollServer(benchmark::State& state) {
    const auto path = ipc::ResolveEndpoint(QString("link-bench-epoll-%1").arg(getpid()), nullptr);
    if (!path) {
        state.SkipWithError("no endpoint folder");
        return;
    }
    const TransferFrames frames = OneItemFrames();
    bench::EpollServer server(path->toStdString(), frames.reply);
    if (!server.listening()) {
        state.SkipWithError("epoll server not listening");
        return;
    }
    // The server shares this process with the client threads, so its own thread's time is read;
    // the process total would include the clients.
    RunCClients(state, server.path(), [&] { return server.cpuMicros(); });
}
BENCHMARK(BM_CClientsThroughEpollServer)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The procedures, connected to the server at `endpoint`.
struct Writer {
    ModuleConfig config;
    LinkPlcAccess plc;
    bench::SilentWindow window;
    // Declared last and so destroyed first, while the config, plc and window it was given still
    // exist.
    std::unique_ptr<Procedures> procedures;
    explicit Writer(const QString& endpoint) {
        // Copies endpoint into the callback, which may run after the constructor's parameter is
        // gone.
        plc.setLinkSetup([endpoint](ServerLink& link) {
            LaunchSettings noLaunch;
            noLaunch.program = "/nonexistent/ferrum";
            link.SetLaunchSettings(noLaunch);
            link.SetEndpointName(endpoint);
        });
        procedures = std::make_unique<Procedures>(config, plc, window, window, window,
                                                  [](int id) { return std::to_string(id); });
    }
    bool connected() { return procedures->startupConnect(); }
    bool write() {
        // Replaces only the PersistentConfig part and leaves the other fields of config as they
        // are. Doing it before each write lets every write start from the same saved values,
        // whatever the last one changed; the copy is part of the measured time.
        static_cast<PersistentConfig&>(config) = bench::largestConfiguration();
        return procedures->writeModule();
    }
};

// The round trips of one complete largest write, as a traced ferrum saw them (one item each).
const std::vector<bench::RoundTrip>& LargestWriteRoundTrips() {
    // Runs once, on the first call; later calls get the same list, and also the same empty one if
    // the tracing failed.
    static const std::vector<bench::RoundTrip> trips = [] {
        std::vector<bench::RoundTrip> found;
        test::Ferrum traced("[link PLC1]\ntype = 90\nmode = RUN\nmodules = 0\nstate = none\n");
        Writer writer(traced.endpoint());
        if (!traced.up() || !writer.connected()) {
            return found;
        }
        // Trace lines up to here belong to connecting, so they are skipped.
        const size_t before = traced.trace().size();
        if (!writer.write()) {
            return found;
        }
        const auto lines = traced.trace();
        for (size_t i = before; i < lines.size(); ++i) {
            const test::TraceLine& line = lines[i];
            if (line.direction != "read" && line.direction != "write") {
                continue;
            }
            // A list of the same direction, area, count and bytes is rebuilt from the line, so its
            // encoded frames have the lengths of the traced exchange.
            TransferList list(line.direction == "write",
                              new MemoryItem(line.area, line.address, uint16_t(line.count),
                                             uint16_t(line.bytes)));
            const TransferFrames frames = FramesOf(list, line.connection);
            found.push_back({frames.request.size(), frames.replySize});
        }
        return found;
    }();
    return trips;
}

void BM_CompleteLargestWrite(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Instance();
    Writer writer(ferrum.endpoint());
    if (!ferrum.up() || !writer.connected()) {
        state.SkipWithError("no connection to ferrum");
        return;
    }
    for (auto _ : state) {
        if (!writer.write()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.counters["round_trips"] = double(LargestWriteRoundTrips().size());
}
BENCHMARK(BM_CompleteLargestWrite)->Unit(benchmark::kMicrosecond);

// The same round trips, frame size for frame size, on the C floor.
void BM_BareCRoundTripsOfLargestWrite(benchmark::State& state) {
    const auto& trips = LargestWriteRoundTrips();
    // An empty list gives a server without a client socket, so it is refused before the server is
    // built.
    if (trips.empty()) {
        state.SkipWithError("the write's round trips were not traced");
        return;
    }
    bench::PingPongServer server(trips);
    std::vector<uint8_t> buffer(ipc::kMaxPacketSize, 'q');
    for (auto _ : state) {
        // Each pass runs through the whole list in order, so the server's index is back at 0 when
        // the next pass begins; a skipped trip would leave the two out of step.
        for (const bench::RoundTrip& trip : trips) {
            if (!bench::WriteAll(server.clientFd(), buffer.data(), trip.request) ||
                !bench::ReadExactly(server.clientFd(), buffer.data(), trip.reply)) {
                state.SkipWithError("no pong");
                return;
            }
        }
    }
    state.counters["round_trips"] = double(trips.size());
}
BENCHMARK(BM_BareCRoundTripsOfLargestWrite)->Unit(benchmark::kMicrosecond);

using bench::Median;

// The complete largest write through a ferrum that traces and keeps its state on a real disk,
// and then the same round trips on the C floor, write by write: the median of the ratios.
void BM_LargestWriteOverFloor(benchmark::State& state) {
    test::Ferrum& ferrum = Servers::Kept(state.range(0) == 1);
    if (!ferrum.up()) {
        state.SkipWithError("no such ferrum (LINK_BENCH_BEFORE names the earlier one)");
        return;
    }
    Writer writer(ferrum.endpoint());
    const auto& trips = LargestWriteRoundTrips();
    if (!writer.connected() || trips.empty()) {
        state.SkipWithError("no connection to ferrum, or the write's round trips are unknown");
        return;
    }
    bench::PingPongServer floor(trips);
    std::vector<uint8_t> buffer(ipc::kMaxPacketSize, 'q');
    std::vector<double> ratios;
    std::vector<double> writes;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (!writer.write()) {
            state.SkipWithError("write failed");
            return;
        }
        const auto written = std::chrono::steady_clock::now();
        for (const bench::RoundTrip& trip : trips) {
            if (!bench::WriteAll(floor.clientFd(), buffer.data(), trip.request) ||
                !bench::ReadExactly(floor.clientFd(), buffer.data(), trip.reply)) {
                state.SkipWithError("no pong");
                return;
            }
        }
        const auto end = std::chrono::steady_clock::now();
        const double write = std::chrono::duration<double>(written - begin).count();
        ratios.push_back(write / std::chrono::duration<double>(end - written).count());
        writes.push_back(write * 1e6);
        state.SetIterationTime(write);
    }
    state.counters["floor_ratio"] = Median(ratios);
    state.counters["write_us"] = Median(writes);
    state.counters["round_trips"] = double(trips.size());
}
BENCHMARK(BM_LargestWriteOverFloor)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

// 64 C clients through ferrum (traced and keeping its state when kept=1), then through the
// epoll server, round by round: the median ratio of the server CPU per transfer.
void BM_ServerCpuOverEpollFloor(benchmark::State& state) {
    const bool before = state.range(0) == 1;
    test::Ferrum& ferrum = state.range(1) == 1 ? Servers::Kept(before) : Servers::Untraced(before);
    if (!ferrum.up()) {
        state.SkipWithError("no such ferrum (LINK_BENCH_BEFORE names the earlier one)");
        return;
    }
    const auto path = ipc::ResolveEndpoint(QString("link-bench-epoll-%1").arg(getpid()), nullptr);
    bench::EpollServer epoll(path.value_or(QString()).toStdString(), OneItemFrames().reply);
    if (!epoll.listening()) {
        state.SkipWithError("epoll server not listening");
        return;
    }
    constexpr int kClients = 64;
    constexpr int kTransfersPerClient = 500;
    std::vector<double> ratios;
    std::vector<double> cpu;
    for (auto _ : state) {
        const auto served = CClientsRound(SocketPath(ferrum), kClients, kTransfersPerClient,
                                          [&] { return bench::ProcessCpuMicros(ferrum.pid()); });
        const auto floor = CClientsRound(epoll.path(), kClients, kTransfersPerClient,
                                         [&] { return epoll.cpuMicros(); });
        if (!served || !floor || floor->second <= 0) {
            state.SkipWithError("a client failed");
            return;
        }
        ratios.push_back(served->second / floor->second);
        cpu.push_back(served->second);
        state.SetIterationTime(served->first);
    }
    state.counters["cpu_ratio"] = Median(ratios);
    state.counters["server_cpu_us"] = Median(cpu);
}
BENCHMARK(BM_ServerCpuOverEpollFloor)
    ->ArgNames({"before", "kept"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
