// The real `ferrum` under clients that stop reading: its memory stays bounded, other clients are
// served throughout, a client that reads again gets the latest data, and one that holds back
// more than its bound is dropped with a log line. Long cases (about a minute), with a ctest
// timeout of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ferrum/ferrum_server.h"
#include "ferrum/server_core.h"
#include "ipc/client.h"
#include "ipc/endpoint.h"
#include "ipc/frame.h"
#include "link/memory.h"
#include "link/messages.h"
#include "unique_endpoint.h"

namespace merix::ferrum {
namespace {

using namespace merix::link;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The process's resident memory in KiB (0 when it cannot be read).
long residentKiB(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Runs the event loop for `ms`, calling `each` between rounds.
void runFor(std::chrono::milliseconds span, const std::function<void()>& each = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (each)
            each();
        QThread::msleep(2);
    }
}

// A client on a plain socket that reads only when told to: the never-reading third party.
class SilentClient {
  public:
    ~SilentClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connectTo(const QString& endpoint) {
        const auto path = ipc::ResolveEndpoint(endpoint, nullptr);
        if (!path)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path->toLocal8Bit();
        std::copy(bytes.begin(), bytes.end(), address.sun_path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd_ >= 0 &&
               ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void send(ipc::IPCMessage& message) {
        message.SetKind(ipc::FrameKind::Request);
        message.SetRequestId(++requestId_);
        const auto frame = ipc::EncodeFrame(message.Pack());
        ASSERT_EQ(::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    }
    // The next packet (blocking, at most `wait`); nothing when the server closed the socket.
    std::optional<ipc::Packet> next(std::chrono::milliseconds wait = 5000ms) {
        timeval limit{long(wait.count() / 1000), long(wait.count() % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        for (;;) {
            ipc::Packet packet;
            std::string reason;
            if (decoder_.Next(packet, reason) == ipc::FrameDecoder::Status::Ready)
                return packet;
            uint8_t buffer[65536];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return std::nullopt;
            decoder_.Feed(std::span(buffer, size_t(got)));
        }
    }
    // Sends as much of `message` as the socket takes within 200 ms; false when not all of it.
    bool offer(ipc::IPCMessage& message) {
        message.SetKind(ipc::FrameKind::Request);
        message.SetRequestId(++requestId_);
        const auto frame = ipc::EncodeFrame(message.Pack());
        size_t sent = 0;
        QElapsedTimer clock;
        clock.start();
        while (sent < frame.size() && clock.elapsed() < 200) {
            const ssize_t n =
                ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            else
                QThread::msleep(1);
        }
        return sent == frame.size();
    }
    // The reply's result to a request just sent.
    uint32_t call(ipc::IPCMessage& message) {
        send(message);
        const auto reply = next();
        return reply ? reply->header.result : 0;
    }

  private:
    int fd_ = -1;
    uint32_t requestId_ = 0;
    ipc::FrameDecoder decoder_;
};

class FerrumLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        endpoint = test::uniqueEndpoint("ferrum-load");  // swept, with the server's lock files
        qputenv(ipc::kEndpointEnvironment, endpoint.toUtf8());
        QFile config(dir.filePath("ferrum.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[link PLC1]\ntype = 90\nstate = none\n");
        config.close();
        server.setProgram(FERRUM_BINARY);
        server.setArguments({"--config", dir.filePath("ferrum.ini")});
        server.start();
        ASSERT_TRUE(server.waitForStarted(5000));
        reader.SetReplyTimeout(5000ms);
        QElapsedTimer clock;
        clock.start();
        while (reader.ConnectLocal(endpoint) == 0 && clock.elapsed() < 10000)
            QThread::msleep(50);
        ASSERT_TRUE(reader.IsConnected()) << reader.LastError().toStdString();
        ipc::IPCSimpleMessage open(kOpenConnection, 0, 0);
        readerConnection = reader.SendSyncMessage(open).value_or(0);
        ASSERT_NE(readerConnection, 0u);
    }
    void TearDown() override {
        reader.Disconnect();
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(3000);
        for (const QString& name : {endpoint, controlEndpointName(endpoint)}) {
            if (const auto socketFile = ipc::ResolveEndpoint(name, nullptr))
                QLocalServer::removeServer(*socketFile);
        }
    }

    // A one-word transfer of the reader; the result, nothing when it failed.
    std::optional<uint32_t> readerTransfer(bool isWrite, uint32_t address, uint16_t value = 0) {
        TransferList list(isWrite, new MemoryItem(kAreaRegisters, address, 1, 2));
        list.Item(0)->Data()[0] = uint8_t(value);
        list.Item(0)->Data()[1] = uint8_t(value >> 8);
        IPCTransferResp response(&list);
        IPCTransferReq request(readerConnection, &list, 0, &response);
        return reader.SendSyncMessage(request);
    }

    QTemporaryDir dir;
    QString endpoint;
    QProcess server;
    ipc::IPCClient reader;
    uint32_t readerConnection = 0;
};

// The largest poll one client may register: kMaxPollItems items of equal size, 64 KiB in all,
// covering R memory twice.
constexpr uint16_t kPollItemWords = kMaxPollBytesPerClient / kMaxPollItems / 2;
std::unique_ptr<TransferList> largestPoll() {
    auto list = std::make_unique<TransferList>(false);
    for (size_t i = 0; i < kMaxPollItems; ++i) {
        const uint32_t address = uint32_t(i * kPollItemWords % kRWords);
        list->Append(new MemoryItem(kAreaRegisters, address, kPollItemWords, kPollItemWords * 2));
    }
    return list;
}

TEST_F(FerrumLoad, ANeverReadingPollerLeavesMemoryBoundedAndGetsTheLatestDataWhenItReads) {
    SilentClient silent;
    ASSERT_TRUE(silent.connectTo(endpoint));
    ipc::IPCSimpleMessage open(kOpenConnection, 0, 0);
    const uint32_t connection = silent.call(open);
    ASSERT_NE(connection, 0u);
    const auto poll = largestPoll();
    IPCRegisterPollReq registration(connection, poll.get(), nullptr);
    ASSERT_NE(silent.call(registration), 0u);

    // A minute without reading while another client is served; the plateau is the highest
    // memory after the first seconds, and it may not grow after that.
    const qint64 pid = server.processId();
    long plateau = 0;
    long highest = 0;
    int transfers = 0;
    long slowestMs = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        QElapsedTimer call;
        call.start();
        ASSERT_EQ(readerTransfer(true, 100, uint16_t(transfers)), 0u)
            << reader.LastError().toStdString();
        slowestMs = std::max<long>(slowestMs, long(call.elapsed()));
        ++transfers;
        runFor(100ms);
        const long rss = residentKiB(pid);
        ASSERT_GT(rss, 0);
        if (clock.elapsed() < 10000)
            plateau = std::max(plateau, rss);
        highest = std::max(highest, rss);
    }
    EXPECT_LT(highest - plateau, 4096) << "KiB of growth after the first 10 s (plateau " << plateau
                                       << " KiB, highest " << highest << " KiB)";
    EXPECT_LT(slowestMs, 1000) << "the other client waited for its reply";
    EXPECT_GT(transfers, 300);

    // The silent client reads again: after what was already on its way it gets the data as it
    // is now.
    constexpr uint16_t kMarker = 0xBEEF;
    ASSERT_EQ(readerTransfer(true, 100, kMarker), 0u);
    bool latest = false;
    QElapsedTimer catchUp;
    catchUp.start();
    while (!latest && catchUp.elapsed() < 10000) {
        const auto packet = silent.next(2000ms);
        ASSERT_TRUE(packet) << "the server closed the silent client";
        if (packet->header.type != kListUpdate)
            continue;
        auto seen = largestPoll();
        IPCListUpdateMsg update([&](uint32_t) { return seen.get(); });
        ASSERT_TRUE(update.Unpack(packet->bytes));
        const auto words = seen->Item(100 / kPollItemWords)->Data();
        const size_t offset = 2 * (100 % kPollItemWords);
        latest = words[offset] == (kMarker & 0xFF) && words[offset + 1] == (kMarker >> 8);
    }
    EXPECT_TRUE(latest) << "no update with the latest data";
}

TEST_F(FerrumLoad, AClientThatHoldsBackMoreThanItsBoundIsDroppedWithALogLine) {
    SilentClient silent;
    ASSERT_TRUE(silent.connectTo(endpoint));
    ipc::IPCSimpleMessage open(kOpenConnection, 0, 0);
    const uint32_t connection = silent.call(open);
    ASSERT_NE(connection, 0u);
    // Large reads whose replies it never takes: the server stops serving it at its bound and
    // drops it once it stayed there.
    TransferList big(false);
    for (int i = 0; i < 16; ++i)
        big.Append(new MemoryItem(kAreaRegisters, 0, 8192, 16384));
    const qint64 pid = server.processId();
    const long before = residentKiB(pid);
    int offered = 0;
    for (bool taken = true; taken && offered < 64; ++offered) {
        IPCTransferReq request(connection, &big, 0, nullptr);
        taken = silent.offer(request);
    }
    long highest = 0;
    int tick = 0;
    runFor(ipc::kStuckClientGrace + 3s, [&] {
        highest = std::max(highest, residentKiB(pid));
        if (++tick % 50 == 0) {
            EXPECT_EQ(readerTransfer(false, 100), 0u) << "others are served meanwhile";
        }
    });
    EXPECT_LT(highest - before, 8 * 1024)
        << "KiB of growth: " << offered << " requests for 256 KiB replies were offered";
    // What was sent before the drop can still be read; then the socket is closed.
    while (silent.next(1000ms)) {
    }
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_THAT(server.readAllStandardError().toStdString(),
                HasSubstr("client dropped: it does not read"));
}

}  // namespace
}  // namespace merix::ferrum
