// The link against real ferrum processes, each on a private endpoint.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "ferrum_harness.h"
#include "ipc/endpoint.h"
#include "link/messages.h"
#include "link/plc_connection.h"
#include "link/server_link.h"

namespace merix::link {
namespace {

QString UniqueEndpoint() {
    return test::uniqueEndpoint("link-ferrum");
}

// A link connected to its own server, with a connection opened and attached.
class FerrumTest : public ::testing::Test {
  protected:
    // Called by each test instead of from SetUp(), because some tests need their own server
    // arguments. When it succeeds the link is connected and plc_ is attached to the opened
    // connection.
    void Start(const QStringList& arguments = {}) {
        ASSERT_TRUE(QFile::exists(test::ferrumProgram())) << "ferrum is built next to this test";
        server_ = std::make_unique<test::Ferrum>(
            test::FerrumOptions{.arguments = arguments, .trace = false});
        ASSERT_TRUE(server_->up());
        // A program path that doesn't exist keeps Connect() from launching a second server: it
        // either reaches the one started above or fails.
        LaunchSettings noLaunch;
        noLaunch.program = "/nonexistent/ferrum";
        link_.SetLaunchSettings(noLaunch);
        link_.SetEndpointName(server_->endpoint());
        ASSERT_EQ(link_.Connect(&receiver_, kProgramClientKind), 1)
            << link_.LastError().toStdString();
        connectionId_ = link_.OpenConnection(0, 0);
        ASSERT_NE(connectionId_, 0u);
        ASSERT_EQ(plc_.Attach(&link_, connectionId_), 1);
    }
    void SetUp() override {}

    // Members are destroyed in reverse order, so the server process is the last to go and is still
    // there when the connection and the link close.
    std::unique_ptr<test::Ferrum> server_;
    NotifyReceiver receiver_;
    ServerLink link_;
    PlcConnection plc_;  // destroyed before the link: says goodbye through it
    uint32_t connectionId_ = 0;
};

TEST_F(FerrumTest, OneByteReadListBringsThePlcTypeCode) {
    Start();
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    // The request starts with 0xEE in the buffer, so reading 90 afterwards proves that the reply
    // wrote it.
    list.Item(0)->Buffer()[0] = 0xEE;
    EXPECT_EQ(plc_.Transfer(&list, kTransferBusy), 0u) << link_.LastError().toStdString();
    EXPECT_EQ(list.Item(0)->Buffer()[0], 90) << "the built-in PLC is of type 90";
}

// Confirmed mode has two results: the list's result field keeps the server's own answer, and the
// return value reduces it to 0 or 1. The provoked failure gives 7 in the field and 1 from the
// call.
TEST_F(FerrumTest, ConfirmedModeAnswersZeroAndSeven) {
    Start();
    uint8_t word[2] = {0x34, 0x12};
    TransferList write(true, new MemoryItem(kAreaRegisters, 4017, 1, 2, word));
    EXPECT_EQ(plc_.Transfer(&write, kTransferConfirmed), 0u);
    EXPECT_EQ(write.result, 0u);

    ASSERT_EQ(server_->ctl({"fail-write", "1"}).first, 0);
    EXPECT_EQ(plc_.Transfer(&write, kTransferConfirmed), 1u);
    EXPECT_EQ(write.result, 7u);

    // Reads the word back through a separate buffer, which shows that the write reached the server
    // with its bytes in the same order.
    uint8_t back[2] = {};
    TransferList read(false, new MemoryItem(kAreaRegisters, 4017, 1, 2, back));
    EXPECT_EQ(plc_.Transfer(&read, 0), 0u);
    EXPECT_EQ(back[0], 0x34);
    EXPECT_EQ(back[1], 0x12);
}

// An empty list is a valid transfer and not an error; the call must succeed and leave the list
// empty.
TEST_F(FerrumTest, EmptyListStillTransfers) {
    Start();
    TransferList list(false);
    EXPECT_EQ(plc_.Transfer(&list, 0), 0u) << link_.LastError().toStdString();
    EXPECT_EQ(list.Size(), 0u);
}

// A 60-character name meets a 50-byte destination, so 49 characters and the terminator fit.
// Filling the array with 'x' first makes a missing terminator visible in the comparison.
TEST_F(FerrumTest, ConnectionNameIsCopiedBounded) {
    QTemporaryDir dir;
    const std::string name(60, 'L');
    QFile config(dir.filePath("links.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(("[link " + name + "]\ntype = 90\n").c_str());
    // The file has to be closed before Start(), so the text is on disk when the server reads it.
    config.close();
    Start({"--config", config.fileName()});
    char destination[50];
    std::memset(destination, 'x', sizeof destination);
    EXPECT_NE(link_.GetConnectionName(connectionId_, destination, sizeof destination), 0u);
    EXPECT_EQ(std::string(destination), name.substr(0, 49));
}

// The two errors are distinct: -1 for no list and -2 for an item that isn't in the list given.
TEST_F(FerrumTest, ItemIndexWithAForeignItemSendsNothing) {
    Start();
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    TransferList other(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    EXPECT_EQ(plc_.SendItemIndex(&list, other.Item(0)), -2);
    EXPECT_EQ(plc_.SendItemIndex(nullptr, other.Item(0)), -1);
    EXPECT_TRUE(link_.IsConnected());
}

TEST_F(FerrumTest, PollUpdatesArriveAndStopLandingOnceTheListIsDeleted) {
    Start();
    NotifyReceiver listReceiver;
    auto poll = std::make_unique<TransferList>(false, new MemoryItem(kAreaSystem, 265, 2, 2),
                                               &listReceiver, 0);
    ASSERT_EQ(plc_.RegisterPoll(poll.get()), 1);
    int updates = 0;
    QObject::connect(&listReceiver, &NotifyReceiver::listUpdated, [&](quint16, TransferList* list) {
        EXPECT_EQ(list, poll.get());
        ++updates;
    });
    // Updates are delivered by the event loop, so the test has to keep it running while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates > 0; }, 5000));
    EXPECT_TRUE(poll->flags & 0x02) << "data is in";
    EXPECT_EQ(poll->info1, 0u);

    QStringList dropped;
    QObject::connect(&link_, &ServerLink::updateDropped,
                     [&](const QString& why) { dropped << why; });
    const int before = updates;
    // The server still has the poll registered and will send for a cookie that no longer resolves.
    // The link must report that update as dropped and leave the receiver's count as it was.
    poll.reset();
    // The server sends an update when the list's data changes: the mode bytes do.
    ASSERT_EQ(server_->ctl({"mode", "STOP"}).first, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dropped.isEmpty(); }, 5000));
    EXPECT_NE(dropped.first().indexOf("unknown list cookie"), -1) << dropped.first().toStdString();
    EXPECT_EQ(updates, before);
}

TEST_F(FerrumTest, NoticeReachesTheReceiver) {
    Start();
    std::vector<std::pair<quint32, quint32>> notices;
    QObject::connect(&receiver_, &NotifyReceiver::noticeReceived,
                     [&](quint32 p1, quint32 p2) { notices.emplace_back(p1, p2); });
    ASSERT_EQ(server_->ctl({"notify", "5", "7"}).first, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.empty(); }, 5000));
    EXPECT_EQ(notices[0], std::make_pair(5u, 7u));
}

TEST_F(FerrumTest, RequestsFailAtOnceWhenTheServerStops) {
    Start();
    ASSERT_EQ(server_->ctl({"shutdown"}).first, 0);
    // Waits until the link has noticed the loss, so the transfer below tests the immediate failure
    // and not a wait that is broken off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link_.IsConnected(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    EXPECT_NE(plc_.Transfer(&list, 0), 0u);
    EXPECT_LT(clock.elapsed(), 1000);
    // With its link cleared, the connection sends no goodbye when the fixture destroys it.
    plc_.link = nullptr;
}

// Closing while the server hangs: the goodbye, the close and a transfer that is waiting share
// the short shutdown wait instead of a reply wait each.
TEST_F(FerrumTest, ClosingDoesNotWaitOutTheReplyWaitOfAHangingServer) {
    Start();
    // The time limit at the end is a fifth of the default reply wait, so it means something only
    // while the link uses that default.
    ASSERT_EQ(link_.ReplyTimeout(), ipc::kDefaultReplyTimeout);
    // A stopped process keeps its socket open. The link therefore sees no disconnect and can only
    // find out by waiting.
    ASSERT_EQ(::kill(pid_t(server_->pid()), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    // Has to come before the goodbye and the close, since it is what makes them share one short
    // wait.
    link_.BeginShutdown();
    { PlcConnection goodbye(&link_, connectionId_); }  // says goodbye (type 17) as it goes
    EXPECT_EQ(link_.CloseConnection(0, connectionId_), kNoReply);
    EXPECT_FALSE(link_.IsConnected()) << "given up once the shutdown wait ran out";
    EXPECT_LT(clock.elapsed(), ipc::kDefaultReplyTimeout.count() / 5);
    ::kill(pid_t(server_->pid()), SIGCONT);
    plc_.link = nullptr;
}

TEST_F(FerrumTest, ShutdownCutsARunningWaitShort) {
    Start();
    ASSERT_EQ(server_->ctl({"latency", "20000"}).first, 0);
    // The timer fires on this same thread while Transfer() is waiting, which works because that
    // wait keeps processing events.
    QTimer::singleShot(100, &link_, [&] { link_.BeginShutdown(); });  // as a close event would
    QElapsedTimer clock;
    clock.start();
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    EXPECT_EQ(plc_.Transfer(&list, 0), kNoReply);
    EXPECT_LT(clock.elapsed(), 5000) << "the transfer's latency is 20 s";
    EXPECT_FALSE(link_.IsConnected());
    clock.restart();
    EXPECT_EQ(link_.OpenConnection(0, 0), 0u);
    EXPECT_LT(clock.elapsed(), 100) << "later requests fail at once";
    plc_.link = nullptr;
}

// Points FERRUM_ENDPOINT (and so a server the link launches) at a private endpoint while a test
// runs; afterwards stops a server that is still serving there.
class EndpointEnvironment : public test::ScopedEndpoint {
  public:
    using ScopedEndpoint::ScopedEndpoint;
    // Runs before the base class's destructor, so endpoint() can still be used to reach a server
    // the test left behind.
    ~EndpointEnvironment() {
        if (test::endpointAnswers(endpoint())) {
            test::ferrumCtl(endpoint(), {"shutdown"});
        }
    }
};

TEST(FerrumLaunch, ConnectStartsTheServerAndFindsItWithinTheWindow) {
    ASSERT_TRUE(QFile::exists(test::ferrumProgram())) << "ferrum is built next to this test";
    const QString endpoint = UniqueEndpoint();
    // Must exist before the link is created, which takes its endpoint name from the environment,
    // as the next check confirms.
    EndpointEnvironment environment(endpoint);
    ServerLink link;
    ASSERT_EQ(link.EndpointName(), endpoint);
    LaunchSettings settings;
    settings.limit = std::chrono::milliseconds(10000);
    settings.interval = std::chrono::milliseconds(100);
    link.SetLaunchSettings(settings);  // program found next to this test
    NotifyReceiver receiver;
    ASSERT_EQ(link.Connect(&receiver, kProgramClientKind), 1) << link.LastError().toStdString();
    EXPECT_NE(link.OpenConnection(0, 0), 0u);
    // The launched server outlives the link that started it, so the test stops it explicitly and
    // then waits until the endpoint is silent.
    link.Disconnect();
    EXPECT_EQ(test::ferrumCtl(endpoint, {"shutdown"}).first, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::endpointAnswers(endpoint); }, 5000));
}

TEST(FerrumLaunch, ServerThatNeverAnswersIsGivenUpAfterTheWindow) {
    const QString endpoint = UniqueEndpoint();
    ServerLink link;
    link.SetEndpointName(endpoint);
    LaunchSettings settings;
    settings.program = "/bin/true";  // starts, never serves
    settings.limit = std::chrono::milliseconds(300);
    settings.interval = std::chrono::milliseconds(100);
    link.SetLaunchSettings(settings);
    QElapsedTimer clock;
    clock.start();
    NotifyReceiver receiver;
    EXPECT_EQ(link.Connect(&receiver, kProgramClientKind), 0);
    // The lower bound shows that the link kept trying for the window instead of giving up when the
    // program exited. It is a little under the 300 ms limit to leave room for timer rounding.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_FALSE(link.IsConnected());
}

}  // namespace
}  // namespace merix::link
