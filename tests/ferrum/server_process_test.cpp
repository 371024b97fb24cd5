// The real `ferrum` process on a private endpoint: second instance, control commands, trace,
// notices, polls, latency, refused frames and retentive memory across a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>

#include <signal.h>
#include <sys/resource.h>

#include "ferrum/control_client.h"
#include "ferrum/ferrum_server.h"
#include "ipc/client.h"
#include "ipc/endpoint.h"
#include "ipc/frame.h"
#include "link/memory.h"
#include "link/messages.h"
#include "unique_endpoint.h"
#include "wait_until.h"

namespace merix::ferrum {
namespace {

using namespace merix::link;
using ::testing::HasSubstr;
using ::testing::Not;

using test::waitUntil;

// A client that keeps every notice it is handed.
class RecordingClient : public ipc::IPCClient {
  public:
    // Copies the bytes into a vector of its own, so a test can unpack a notice long after this
    // call has returned.
    int OnIncomingMessage(const uint8_t* packet, size_t length) override {
        notices.emplace_back(packet, packet + length);
        return 0;
    }
    // Reads the packet's first two bytes as a little-endian type, so 0x19 0x00 gives 25. Expects i
    // below notices.size().
    uint16_t typeOf(size_t i) const { return uint16_t(notices[i][0] | notices[i][1] << 8); }
    // In order of arrival. Tests index it, and clear it when they want to look at later notices
    // alone.
    std::vector<std::vector<uint8_t>> notices;
};

class FerrumProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        endpoint = test::uniqueEndpoint("ferrum-test");
        // Child processes inherit this process's environment, so servers, `ferrum ctl` and the
        // configuration tool started later see this endpoint without an argument for it.
        qputenv(ipc::kEndpointEnvironment, endpoint.toUtf8());
        qunsetenv("FERRUM_STATE_DIR");  // the built-in link keeps no state on a test endpoint
    }
    // Stops every server in order (so it removes its socket files), kills one that does not
    // stop, and removes what a killed server left behind, and the lock files: no process uses
    // this test's endpoint any more.
    void TearDown() override {
        // The processes must be gone before the loop below removes their socket files, or a live
        // server would lose its socket.
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
            delete p;
        }
        // One name is the data endpoint and the other its control endpoint. Results are ignored
        // because after an orderly stop there may be nothing left to remove.
        for (const QString& name : {endpoint, controlEndpointName(endpoint)}) {
            if (const auto socketFile = ipc::ResolveEndpoint(name, nullptr)) {
                QLocalServer::removeServer(*socketFile);
                QFile::remove(*socketFile + ".lock");
            }
        }
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Truncates, so a second call replaces the earlier configuration. The file is closed on return
    // and a server started next reads it complete. A failed ASSERT leaves just this helper, not
    // the calling test.
    void writeConfig(const QString& text) {
        QFile f(path("ferrum.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Starts ferrum (with ferrum.ini when there is one) and returns at once. `inChild` runs in
    // the new process before the program does.
    QProcess* launch(QStringList args = {}, std::function<void()> inChild = {}) {
        auto* p = new QProcess;
        // The fixture owns the process from here on: callers use the pointer but must not delete
        // it, since TearDown does.
        processes.push_back(p);
        p->setProgram(FERRUM_BINARY);
        // Runs after the fork and before the exec, so it should do no more than plain system calls
        // such as setting limits or signal handling.
        if (inChild)
            p->setChildProcessModifier(inChild);
        // The file's presence alone decides. A test that wants the built-in link has to have no
        // ferrum.ini in the folder.
        if (QFile::exists(path("ferrum.ini")))
            args << "--config" << path("ferrum.ini");
        p->setArguments(args);
        p->start();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void and this
        // one returns the process.
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    // Returns the moment the endpoint takes a connection (not a poll period later).
    void untilAccepting(QProcess& p) {
        const auto socketFile = ipc::ResolveEndpoint(endpoint, nullptr);
        ASSERT_TRUE(socketFile);
        QElapsedTimer waited;
        waited.start();
        // Probes with real connections, since a socket file on disk does not prove that a server
        // is listening on it.
        while (!ipc::EndpointAnswers(*socketFile, std::chrono::milliseconds(100))) {
            // Ends the wait early when the server has died, and shows its error output instead of
            // a bare timeout.
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
            ASSERT_LT(waited.elapsed(), 10000);
            // Twenty microseconds: callers want to act in the short time between the first
            // accepted connection and the end of the server's setup.
            QThread::usleep(20);
        }
    }
    // Starts ferrum and waits until its control endpoint answers.
    QProcess* start(QStringList args = {}, std::function<void()> inChild = {}) {
        QProcess* p = launch(std::move(args), std::move(inChild));
        // The wait also ends when the process exits, so a server that refuses its configuration
        // fails the test quickly. That is why the state is checked once more below.
        const bool up = waitUntil(
            [&] { return p->state() == QProcess::NotRunning || ctl("status").exitCode == 0; });
        // The streamed text is evaluated on failure only, so on success the error output stays
        // unread for tests that inspect it later.
        EXPECT_TRUE(up && p->state() == QProcess::Running)
            << p->readAllStandardError().toStdString();
        return p;
    }

    // Talks to the control endpoint from inside the test process. The command line `ferrum ctl`
    // has a test of its own that runs the binary.
    ControlResult ctl(const QString& line) {
        return sendControlCommand(endpoint, line, std::chrono::milliseconds(2000));
    }

    void connectClient(ipc::IPCClient& client) {
        client.SetReplyTimeout(std::chrono::milliseconds(5000));
        // ConnectLocal reports success with a nonzero value, the reverse of the transfer results,
        // where 0 is success.
        ASSERT_NE(client.ConnectLocal(endpoint), 0) << client.LastError().toStdString();
    }

    // Returns the connection identifier, or 0 both when no reply came and when the server refused.
    // `option` picks the link by its number: 2 opens the second one in the configuration, and
    // tests with a single link leave it at 0.
    uint32_t open(ipc::IPCClient& client, uint32_t option = 0) {
        ipc::IPCSimpleMessage m(kOpenConnection, 0, option);
        return client.SendSyncMessage(m).value_or(0);
    }

    // Destroyed after TearDown has run, so no server is still using the folder when it is deleted.
    QTemporaryDir dir;
    QString endpoint;
    std::vector<QProcess*> processes;
};

// One read or write of one item; returns the result (nullopt when the call failed).
std::optional<uint32_t> transfer(ipc::IPCClient& client, uint32_t id, TransferList& list,
                                 uint32_t flags = 0) {
    // The flag decides which reply is decoded into `list`. A confirmed transfer is answered with a
    // list result, which tests then find in list.result; otherwise the transfer response fills in
    // the items, which is how read data gets back to the caller.
    if (flags & kTransferConfirmed) {
        IPCListResultMsg resp(&list);
        IPCTransferReq req(id, &list, flags, &resp);
        return client.SendSyncMessage(req);
    }
    IPCTransferResp resp(&list);
    IPCTransferReq req(id, &list, flags, &resp);
    return client.SendSyncMessage(req);
}

// Writes one word of two bytes in area 17, the R memory that `dump r` shows.
std::optional<uint32_t> writeWord(ipc::IPCClient& client, uint32_t id, uint32_t address,
                                  uint16_t value) {
    TransferList list(true, new MemoryItem(17, address, 1, 2));
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    list.Item(0)->Data()[0] = uint8_t(value & 0xFF);
    list.Item(0)->Data()[1] = uint8_t(value >> 8);
    return transfer(client, id, list);
}

// Gives nullopt both when the call failed and when the server answered with a nonzero result. A
// test that needs to tell these apart calls transfer() itself.
std::optional<uint16_t> readWord(ipc::IPCClient& client, uint32_t id, uint32_t address) {
    TransferList list(false, new MemoryItem(17, address, 1, 2));
    if (transfer(client, id, list) != 0u)
        return std::nullopt;
    // The reverse of writeWord: bytes 0xEF, 0xBE give 0xBEEF.
    return uint16_t(list.Item(0)->Data()[0] | list.Item(0)->Data()[1] << 8);
}

TEST_F(FerrumProcess, ASecondInstanceOnTheSameEndpointIsRefused) {
    start();
    QProcess second;
    // No arguments are needed: the environment variable from SetUp already sends it to the same
    // endpoint. It is a local object, so its destructor ends it if the test stops early.
    second.start(FERRUM_BINARY, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_THAT(second.readAllStandardError().toStdString(),
                HasSubstr("another server already serves endpoint"));
    EXPECT_EQ(ctl("status").exitCode, 0) << "the first keeps serving";
}

// `ferrum ctl` as users run it: its options, output and exit status.
// Servers started at the same moment on one endpoint and state folder: exactly one serves, and
// the others leave its socket and its state folder alone, a save in progress included.
TEST_F(FerrumProcess, OfServersStartedAtOnceExactlyOneServesAndTheOthersTouchNothing) {
    // With a state file configured, the servers compete for the state folder as well as for the
    // socket.
    writeConfig("[link PLC1]\ntype = 90\nstate = plc1.state\n");
    const QStringList args{"--config", path("ferrum.ini")};
    const auto socketFile = ipc::ResolveEndpoint(endpoint, nullptr);
    ASSERT_TRUE(socketFile);
    // Who wins depends on timing, so one round proves little; thirty give the start-up steps many
    // chances to interleave.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        QProcess first, second;
        first.start(FERRUM_BINARY, args);
        second.start(FERRUM_BINARY, args);
        ASSERT_TRUE(first.waitForStarted(5000) && second.waitForStarted(5000));
        // The loser exits on its own; the winner serves on.
        ASSERT_TRUE(waitUntil(
            [&] {
                return first.state() == QProcess::NotRunning ||
                       second.state() == QProcess::NotRunning;
            },
            10000));
        // If both had exited, `first` would be taken as the loser and the check below that the
        // winner is still running would fail.
        QProcess& loser = first.state() == QProcess::NotRunning ? first : second;
        QProcess& winner = &loser == &first ? second : first;
        EXPECT_EQ(loser.exitCode(), 1);
        EXPECT_THAT(loser.readAllStandardError().toStdString(),
                    HasSubstr("another server already serves endpoint"));
        EXPECT_TRUE(waitUntil([&] { return ctl("status").exitCode == 0; }, 10000));
        EXPECT_EQ(winner.state(), QProcess::Running);

        // One more server while the winner is saving: the save's file and the socket stay.
        const QString saving = path("plc1.state.tmp-123456");
        // The temporary QFile creates an empty file and closes it at the end of the statement. Its
        // name is the state file's plus a temporary suffix, the kind a starting server might clear
        // away as a leftover.
        QFile(saving).open(QIODevice::WriteOnly);
        QProcess late;
        late.start(FERRUM_BINARY, args);
        ASSERT_TRUE(late.waitForFinished(10000));
        EXPECT_EQ(late.exitCode(), 1);
        EXPECT_TRUE(QFile::exists(saving));
        EXPECT_TRUE(QFile::exists(*socketFile));
        {
            ipc::IPCClient client;
            connectClient(client);
            // A write shows that the winner still serves clients after the late server has come
            // and gone. The value differs from round to round, so the stored word changes.
            EXPECT_EQ(writeWord(client, open(client), 5000, uint16_t(round)), 0u);
        }
        QFile::remove(saving);

        winner.terminate();
        ASSERT_TRUE(winner.waitForFinished(5000));
        EXPECT_FALSE(QFile::exists(*socketFile)) << "the winner removes its own socket";
        // Stops at the first bad round, so that the log shows one failure and not thirty repeats
        // of it.
        if (HasFailure())
            break;
    }
}

TEST_F(FerrumProcess, CtlCommandLineReportsThroughItsExitStatus) {
    // Returns -1 for a command that hangs, which no expectation below accepts. The output is
    // standard output followed by standard error, so a text is found whichever of the two it went
    // to.
    auto run = [](const QStringList& words, QString* out = nullptr) {
        QProcess ctl;
        ctl.start(FERRUM_BINARY, QStringList{"ctl"} + words);
        if (!ctl.waitForFinished(10000)) {
            ctl.kill();
            ctl.waitForFinished(1000);
            return -1;
        }
        if (out)
            *out = ctl.readAllStandardOutput() + ctl.readAllStandardError();
        return ctl.exitCode();
    };
    QString text;
    // Status 2 means that nothing could be asked, for want of a server here or of a command in the
    // last check. Status 1 means that the request itself was refused, such as link 3 of two or a
    // negative latency.
    EXPECT_EQ(run({"--timeout", "500", "status"}, &text), 2) << "no server yet";
    EXPECT_THAT(text.toStdString(), HasSubstr("no ferrum server answers"));
    writeConfig(
        "[link A]\ntype = 90\nstate = none\n[link B]\ntype = 85\nmode = STOP\nstate = none\n");
    start();
    // Link B is configured in STOP, so the RUN in its status line below must come from this
    // command.
    EXPECT_EQ(run({"--link", "2", "mode", "TERM", "RUN"}, &text), 0);
    EXPECT_THAT(text.toStdString(), HasSubstr("mode TERM RUN"));
    EXPECT_EQ(run({"status"}, &text), 0);
    EXPECT_THAT(text.toStdString(), HasSubstr("link 2 \"B\" type 85 mode TERM RUN"));
    EXPECT_THAT(text.toStdString(), HasSubstr("link 1 \"A\" type 90 mode RUN"));
    EXPECT_EQ(run({"--link", "3", "status"}), 1);
    EXPECT_EQ(run({"latency", "-5"}), 1);
    EXPECT_EQ(run({}), 2) << "a command is needed";
}

TEST_F(FerrumProcess, ServesConnectionsTransfersAndConfirmedMode) {
    writeConfig(
        "[link Line 7 with a name of sixty characters, for the copy test]\n"
        "type = 87\nmodules = 1 3\nstate = none\n");
    start();
    RecordingClient client;
    connectClient(client);
    ipc::IPCSimpleMessage hello(kClientHello, 10, 0);
    EXPECT_EQ(client.SendSyncMessage(hello), 0u);
    const uint32_t id = open(client);
    ASSERT_NE(id, 0u);
    EXPECT_NE(open(client), id) << "a fresh identifier each time";

    ipc::IPCGetStringResp name;
    ipc::IPCSimpleRequest askName(kGetConnectionName, id, 0, &name);
    EXPECT_NE(client.SendSyncMessage(askName).value_or(0), 0u);
    EXPECT_EQ(name.text, "Line 7 with a name of sixty characters, for the copy test");
    // An identifier that was not handed out is answered with 0 instead of an error that would end
    // the connection.
    ipc::IPCSimpleRequest askUnknown(kGetConnectionName, id + 100, 0, &name);
    EXPECT_EQ(client.SendSyncMessage(askUnknown), 0u);

    TransferList typeCode(false, new MemoryItem(21, 15, 1, 1));
    // Starts from a value other than the expected 87 (0x11 is 17), so the check fails if the reply
    // leaves the buffer as it was.
    typeCode.Item(0)->Data()[0] = 0x11;
    EXPECT_EQ(transfer(client, id, typeCode, kTransferBusy), 0u);
    EXPECT_EQ(typeCode.Item(0)->Data()[0], 87);

    TransferList slotTable(false, new MemoryItem(21, 358, 5, 10));
    EXPECT_EQ(transfer(client, id, slotTable), 0u);
    EXPECT_EQ(slotTable.Item(0)->Data()[1], 0x4A);
    EXPECT_EQ(slotTable.Item(0)->Data()[3], 0x4A);

    TransferList empty(false);
    EXPECT_EQ(transfer(client, id, empty), 0u);

    // Two words from 16383 run through 16384. The server must refuse the request with a result and
    // keep the connection usable for the steps below.
    TransferList outside(false, new MemoryItem(17, 16383, 2, 4));
    EXPECT_EQ(transfer(client, id, outside), 4u) << "address range outside R memory";

    TransferList confirmed(true, new MemoryItem(17, 5000, 1, 2));
    EXPECT_EQ(transfer(client, id, confirmed, kTransferConfirmed), 0u);
    EXPECT_EQ(confirmed.result, 0u);
    // Makes the next write fail. The code 7 must then show up twice: as the result of the call and
    // in list.result, which the successful transfer before it had left at 0.
    ASSERT_EQ(ctl("fail-write 1").exitCode, 0);
    EXPECT_EQ(transfer(client, id, confirmed, kTransferConfirmed), 7u);
    EXPECT_EQ(confirmed.result, 7u);

    ipc::IPCSimpleMessage attach(kAttachConnection, id, 0);
    EXPECT_EQ(client.SendSyncMessage(attach), 0u);
    ipc::IPCSimpleMessage unusedType(32, id, 0);
    EXPECT_EQ(client.SendSyncMessage(unusedType), 0u) << "neutral reply";
    // Closing takes the identifier as the second parameter, while attach and the name request
    // carry it in the first.
    ipc::IPCSimpleMessage close(kCloseConnection, 0, id);
    EXPECT_EQ(client.SendSyncMessage(close), 0u);
    EXPECT_EQ(transfer(client, id, typeCode), 1u) << "closed";
}

TEST_F(FerrumProcess, ControlCommandsReachClientsAndTheTrace) {
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n");
    start({"--trace", path("trace.log")});
    RecordingClient client;
    connectClient(client);
    const uint32_t id = open(client);
    ASSERT_NE(id, 0u);

    ControlResult mode = ctl("mode TERM STOP");
    ASSERT_EQ(mode.exitCode, 0) << mode.text.toStdString();
    // Notices arrive apart from the replies to calls, so the test has to wait for them even though
    // the command has already succeeded.
    ASSERT_TRUE(waitUntil([&] { return !client.notices.empty(); }));
    ASSERT_EQ(client.typeOf(0), kNotice);
    ipc::IPCSimpleMessage notice;
    ASSERT_TRUE(notice.Unpack(client.notices[0]));
    EXPECT_EQ(notice.p1, 1u) << "mode changed";
    EXPECT_EQ(notice.p2, 2u) << "mode byte 2, sub-mode 0";

    ASSERT_EQ(ctl("notify 5 7").exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return client.notices.size() >= 2; }));
    ASSERT_TRUE(notice.Unpack(client.notices[1]));
    EXPECT_EQ(notice.p1, 5u);
    EXPECT_EQ(notice.p2, 7u);

    // Address 266 reads back the mode that the command set: 2 after STOP, whereas the poll test
    // reads 1 in a link left in its starting mode.
    TransferList mode266(false, new MemoryItem(21, 266, 1, 1));
    EXPECT_EQ(transfer(client, id, mode266), 0u);
    EXPECT_EQ(mode266.Item(0)->Data()[0], 2);

    ASSERT_EQ(ctl("cable pull").exitCode, 0);
    EXPECT_EQ(transfer(client, id, mode266), 2u) << "no answer";
    ASSERT_EQ(ctl("cable restore").exitCode, 0);
    EXPECT_EQ(writeWord(client, id, 5000, 0x1234), 0u);
    EXPECT_THAT(ctl("dump r 5000 1").text.toStdString(), HasSubstr("1234"));
    // An unknown mode and a link number that is not configured are both refused with status 1.
    EXPECT_EQ(ctl("mode SLEEP").exitCode, 1);
    EXPECT_EQ(ctl("@9 status").exitCode, 1);

    QFile trace(path("trace.log"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split('\n', Qt::SkipEmptyParts);
    // One line for each of the three transfers above: two reads and a write. Opening the
    // connection and the control commands, `dump` included, add none. The server is still running,
    // so a line must reach the file without waiting for shutdown. Another transfer before this
    // point would change the count.
    ASSERT_EQ(lines.size(), 3);
    const std::string conn = " conn=" + std::to_string(id);
    EXPECT_THAT(lines[0].toStdString(),
                HasSubstr(conn + " area=21 addr=266 count=1 bytes=1 dir=read result=0"));
    EXPECT_THAT(lines[1].toStdString(),
                HasSubstr("area=21 addr=266 count=1 bytes=1 dir=read result=2"));
    EXPECT_THAT(lines[2].toStdString(),
                HasSubstr("area=17 addr=5000 count=1 bytes=2 dir=write result=0"));
}

TEST_F(FerrumProcess, PollListsAreUpdatedAndReportAPlcThatDoesNotAnswer) {
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n");
    start();
    RecordingClient client;
    connectClient(client);
    const uint32_t id = open(client);
    TransferList poll(false, new MemoryItem(21, 266, 1, 1));
    poll.Append(new MemoryItem(17, 1664, 4, 8));
    IPCListResultMsg resp(&poll);
    IPCRegisterPollReq req(id, &poll, &resp);
    // Here nonzero is success: the result names the registration, and poll.result keeps it for the
    // unregister message at the end.
    ASSERT_NE(client.SendSyncMessage(req).value_or(0), 0u);
    ASSERT_NE(poll.result, 0u);

    // Searches from the newest notice back and unpacks the first list update it meets, skipping
    // other notices. Returns false when there is none yet.
    auto lastUpdate = [&](TransferList& into) {
        for (size_t i = client.notices.size(); i-- > 0;) {
            if (client.typeOf(i) != kListUpdate)
                continue;
            // The update names its list by cookie and the callback supplies the list to fill.
            // Giving `into` leaves the registered list untouched, and a foreign cookie gets
            // nullptr.
            IPCListUpdateMsg update(
                [&](uint32_t cookie) { return cookie == poll.Cookie() ? &into : nullptr; });
            return update.Unpack(client.notices[i]);
        }
        return false;
    };
    // Built with the same items as `poll`, because the update's data is unpacked into it.
    TransferList seen(false, new MemoryItem(21, 266, 1, 1));
    seen.Append(new MemoryItem(17, 1664, 4, 8));
    ASSERT_TRUE(waitUntil([&] { return lastUpdate(seen); }));
    EXPECT_EQ(seen.flags & 0x02, 0x02);
    EXPECT_EQ(seen.info1, 0u);
    EXPECT_EQ(seen.Item(0)->Data()[0], 1);
    EXPECT_EQ(seen.Item(1)->Data()[1], 23) << "module version in word 0's high byte";

    ASSERT_EQ(ctl("cable pull").exitCode, 0);
    // With the old notices gone, lastUpdate() stays false until a new one comes, so the wait
    // cannot end on an update from before the cable was pulled.
    client.notices.clear();
    ASSERT_TRUE(waitUntil([&] { return lastUpdate(seen) && seen.info1 != 0; }));
    ASSERT_EQ(ctl("cable restore").exitCode, 0);
    client.notices.clear();
    // The recovery is reported too, although no step here has written to the memory.
    ASSERT_TRUE(waitUntil([&] { return lastUpdate(seen) && seen.info1 == 0; }));

    ipc::IPCSimpleMessage unregister(25, id, poll.result);
    EXPECT_EQ(client.SendSyncMessage(unregister), 0u);
    EXPECT_THAT(ctl("status").text.toStdString(), HasSubstr("polls 0"));
}

// A list whose data never changes gets its first data after the registration and no update
// after that, however many periods pass, until its data changes.
TEST_F(FerrumProcess, PollUpdatesGoOutOnRegistrationAndThenOnlyWhenTheDataChanges) {
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n");
    start();
    RecordingClient client;
    connectClient(client);
    const uint32_t id = open(client);
    TransferList poll(false, new MemoryItem(17, 5000, 1, 2));
    IPCListResultMsg resp(&poll);
    IPCRegisterPollReq req(id, &poll, &resp);
    ASSERT_NE(client.SendSyncMessage(req).value_or(0), 0u);
    // Decodes the whole record anew on each call and returns the polled word of each update in
    // order, so one comparison checks both how many came and what they held.
    const auto updates = [&] {
        std::vector<uint16_t> words;
        for (size_t i = 0; i < client.notices.size(); ++i) {
            TransferList seen(false, new MemoryItem(17, 5000, 1, 2));
            // One list is registered on this client, so the cookie need not be compared.
            IPCListUpdateMsg update([&](uint32_t) { return &seen; });
            if (client.typeOf(i) == kListUpdate && update.Unpack(client.notices[i]))
                words.push_back(uint16_t(seen.Item(0)->Data()[0] | seen.Item(0)->Data()[1] << 8));
        }
        return words;
    };
    ASSERT_TRUE(waitUntil([&] { return !updates().empty(); }));
    // Five periods of the same data (events run meanwhile): nothing more comes.
    waitUntil([] { return false; }, 5 * kPollPeriodMs);
    EXPECT_EQ(updates(), std::vector<uint16_t>{0});

    ASSERT_EQ(writeWord(client, id, 5000, 0x4242), 0u);
    ASSERT_TRUE(waitUntil([&] { return updates().size() == 2; }));
    EXPECT_EQ(updates(), (std::vector<uint16_t>{0, 0x4242}));
}

// Sends raw frames on a socket of its own and reads what comes back.
struct RawClient {
    QLocalSocket socket;
    // Keeps unfinished bytes between calls to next(), so a packet may arrive in pieces and several
    // may arrive in one read.
    ipc::FrameDecoder decoder;
    bool connectTo(const QString& endpoint) {
        const auto where = ipc::ResolveEndpoint(endpoint, nullptr);
        if (!where)
            return false;
        socket.connectToServer(*where);
        return socket.waitForConnected(3000);
    }
    // Sends the bytes exactly as given, without a frame around them; sendPacket() adds the frame.
    // The flush is there because no event loop need be running to push them out.
    void send(std::span<const uint8_t> bytes) {
        socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        socket.flush();
    }
    void sendPacket(const std::vector<uint8_t>& packet) { send(ipc::EncodeFrame(packet)); }
    // The next packet, or nullopt when none comes within the wait.
    std::optional<ipc::Packet> next(int ms = 3000) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            ipc::Packet packet;
            std::string reason;
            // The decoder is asked before the clock and the connection are, so a packet already
            // received is returned even if the server has closed the socket since.
            if (decoder.Next(packet, reason) == ipc::FrameDecoder::Status::Ready)
                return packet;
            if (clock.elapsed() > ms || socket.state() != QLocalSocket::ConnectedState) {
                return std::nullopt;
            }
            if (socket.waitForReadyRead(50)) {
                const QByteArray bytes = socket.readAll();
                decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       size_t(bytes.size())));
            }
        }
    }
};

TEST_F(FerrumProcess, RefusesBadFramesAndKeepsServingOthers) {
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n");
    start();
    ipc::IPCClient good;
    connectClient(good);
    const uint32_t id = open(good);
    ASSERT_NE(id, 0u);

    RawClient raw;
    ASSERT_TRUE(raw.connectTo(endpoint));
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        ipc::ErrorCode code;
    };
    // Builds the 12-byte packet header by hand: type low byte first, kind, a zero, then the
    // request identifier. Just the identifier's low byte is stored, so it must stay below 256.
    auto header = [](uint16_t type, uint8_t kind, uint32_t requestId) {
        return std::vector<uint8_t>{
            uint8_t(type), uint8_t(type >> 8), kind, 0, uint8_t(requestId), 0, 0, 0, 0, 0, 0, 0};
    };
    std::vector<uint8_t> truncated = header(kTransfer, 1, 3);
    truncated.insert(truncated.end(), {1, 0, 0, 0, 9});  // connection id, then a cut cookie
    std::vector<uint8_t> tooLong = header(kOpenConnection, 1, 4);
    tooLong.resize(tooLong.size() + 9);  // one byte more than two u32
    std::vector<uint8_t> badKind = header(kOpenConnection, 9, 5);
    // The eight bytes are a body of the right size for this type, so the kind is the one thing
    // wrong with the packet. The reply case below does the same.
    badKind.resize(badKind.size() + 8);
    std::vector<uint8_t> reply = header(kOpenConnection, 2, 6);
    reply.resize(reply.size() + 8);
    std::vector<uint8_t> unknown = header(200, 1, 7);
    std::vector<uint8_t> serverOnly = header(kListUpdate, 1, 8);
    const std::vector<Case> cases = {
        {"truncated body", truncated, ipc::ErrorCode::MalformedBody},
        {"body too long", tooLong, ipc::ErrorCode::MalformedBody},
        {"unknown kind", badKind, ipc::ErrorCode::MalformedFrame},
        {"a reply sent to the server", reply, ipc::ErrorCode::UnexpectedKind},
        {"type above 46", unknown, ipc::ErrorCode::UnknownType},
        {"a type only the server sends", serverOnly, ipc::ErrorCode::UnknownType},
    };
    // The cases share one raw connection, so an error answer must leave it open for the next
    // packet.
    for (const Case& c : cases) {
        raw.sendPacket(c.packet);
        const auto answer = raw.next();
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->header.kind, ipc::FrameKind::Error) << c.what;
        EXPECT_EQ(answer->header.result, uint32_t(c.code)) << c.what;
        EXPECT_EQ(readWord(good, id, 3896), 1664u) << "still served after " << c.what;
    }

    // A length the server cannot frame: the raw client is dropped, the good one is not.
    const uint8_t oversized[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    // Sent without EncodeFrame, since these four bytes take the place of the length itself. Read
    // low byte first they are 0x7FFFFFFF, or 2147483647.
    raw.send(oversized);
    EXPECT_TRUE(waitUntil([&] {
        raw.socket.waitForReadyRead(10);
        return raw.socket.state() != QLocalSocket::ConnectedState;
    }));
    EXPECT_EQ(readWord(good, id, 3896), 1664u);
}

TEST_F(FerrumProcess, LatencyDelaysOneLinkWithoutBlockingAnother) {
    writeConfig(
        "[link Slow]\ntype = 90\nlatency = 1500\nstate = none\n"
        "[link Fast]\ntype = 90\nstate = none\n");
    start();
    ipc::IPCClient fast;
    connectClient(fast);
    // Option 2 selects the second link, Fast; the raw client below opens link 1, Slow.
    const uint32_t fastId = open(fast, 2);

    ipc::IPCClient opener;
    connectClient(opener);
    // A raw client is used because SendSyncMessage would wait for the reply. Here the slow request
    // has to stay pending while the other link is read.
    RawClient slow;
    ASSERT_TRUE(slow.connectTo(endpoint));
    ipc::IPCSimpleMessage openSlow(kOpenConnection, 0, 1);
    openSlow.SetRequestId(1);
    slow.sendPacket(openSlow.Pack());
    const auto opened = slow.next();
    ASSERT_TRUE(opened);
    const uint32_t slowId = opened->header.result;
    ASSERT_NE(slowId, 0u);
    TransferList list(false, new MemoryItem(21, 15, 1, 1));
    // No response object is given: the reply is read with next() and judged by its header.
    IPCTransferReq req(slowId, &list, 0, nullptr);
    req.SetRequestId(2);
    QElapsedTimer clock;
    clock.start();
    slow.sendPacket(req.Pack());

    // Finishing this read well within 1500 ms shows that the delay is not a sleep that holds up
    // the whole server.
    EXPECT_EQ(readWord(fast, fastId, 3896), 1664u);
    EXPECT_LT(clock.elapsed(), 1500) << "the fast link answered while the slow one waits";
    const auto late = slow.next(5000);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->header.type, kTransferResp);
    EXPECT_EQ(late->header.result, 0u);
    // The clock started before the request was sent, so the full delay lies inside the
    // measurement; the 100 ms of slack allow for coarse timers.
    EXPECT_GE(clock.elapsed(), 1400);
}

// Kept in a configured state file, or by the built-in link in FERRUM_STATE_DIR (made when
// missing).
TEST_F(FerrumProcess, WrittenMemorySurvivesARestart) {
    for (const bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn ? "built-in link" : "configured link");
        // The configured name is relative and the file is expected beside ferrum.ini, not in the
        // server's working directory.
        const QString stateFile = builtIn ? path("data/ferrum/PLC1.state") : path("plc1.state");
        if (builtIn) {
            // The first pass left its configuration here. Without this removal launch() would pass
            // it on and the built-in link would not be tested.
            QFile::remove(path("ferrum.ini"));
            qputenv("FERRUM_STATE_DIR", path("data/ferrum").toUtf8());
        } else {
            writeConfig("[link PLC1]\ntype = 90\nstate = plc1.state\n");
        }
        QProcess* first = start();
        {
            ipc::IPCClient client;
            connectClient(client);
            const uint32_t id = open(client);
            ASSERT_EQ(writeWord(client, id, 5000, 0xBEEF), 0u);
            // This word held 1664 at first, as other tests read it. The status must later say
            // "module at 1024", so the restored memory has to reach the server's own view and not
            // just the reads.
            ASSERT_EQ(writeWord(client, id, 3896, 1024), 0u) << "the slot 0 pointer word";
        }
        first->kill();  // no orderly shutdown: the state must already be on disk
        ASSERT_TRUE(first->waitForFinished(5000));
        EXPECT_TRUE(QFile::exists(stateFile));
        // The endpoint takes connections before the server has made its links: a client that
        // connects the moment it can is served once they stand, the memory restored, and the
        // control endpoint answers by then too; so is a client that comes later.
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            // Rounds 0 to 4 connect as soon as the endpoint accepts; round 5 waits for the control
            // endpoint first.
            const bool atOnce = round < 5;
            QProcess* server = atOnce ? launch() : start();
            if (atOnce)
                untilAccepting(*server);
            ipc::IPCClient client;
            connectClient(client);
            const uint32_t id = open(client);
            ASSERT_NE(id, 0u);
            EXPECT_EQ(readWord(client, id, 5000), 0xBEEFu);
            EXPECT_EQ(readWord(client, id, 3896), 1024u);
            const ControlResult status = ctl("status");
            EXPECT_EQ(status.exitCode, 0);
            EXPECT_THAT(status.text.toStdString(), HasSubstr("module at 1024"));
            client.Disconnect();
            // Killed again, so the next round depends on the same state file and not on an orderly
            // save.
            server->kill();
            ASSERT_TRUE(server->waitForFinished(5000));
            if (HasFailure())
                return;
        }
    }
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
};
// Runs the configuration tool and merges its two output channels into one text. A tool that
// crashed, or was killed after ten seconds, gives -1, so it cannot pass for a status the tool
// chose.
ToolRun merixcfg(const QStringList& args) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(MERIXCFG_BINARY, args);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAll().toStdString()};
}

// A disk that takes no file as large as the state: every save fails half-way, as on a full
// disk. What the server then answered done must be what it kept.
void limitFileSize() {
    // Both the soft and the hard limit are set. The limit and the ignored signal survive the exec,
    // so what is set here in the child holds for ferrum itself, while the test process keeps its
    // own limits.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
}

TEST_F(FerrumProcess, AWriteWhoseStateCannotBeSavedIsAnsweredFailedAndNotKept) {
    writeConfig("[link PLC1]\ntype = 90\nstate = plc1.state\n");
    QProcess* server = start();
    {
        ipc::IPCClient client;
        connectClient(client);
        // Saved by a server without the limit, this value is what the memory must fall back to
        // later.
        ASSERT_EQ(writeWord(client, open(client), 5000, 0x1111), 0u);
    }
    server->terminate();
    ASSERT_TRUE(server->waitForFinished(5000));

    server = start({}, limitFileSize);
    {
        ipc::IPCClient client;
        connectClient(client);
        const uint32_t id = open(client);
        // The result must name the failed save, and the read after it must show the old word: a
        // write that was not saved may not stay in memory either.
        EXPECT_EQ(writeWord(client, id, 5000, 0x2222), uint32_t(kStateNotSaved));
        EXPECT_EQ(readWord(client, id, 5000), 0x1111u);
    }
    // The configuration tool reports the block that was not kept, not a finished write.
    const QString saved = path("module.txt");
    // The tool runs outside the limit, so it can write its own file; just the server's saves fail.
    const ToolRun read = merixcfg({"plc", "read", "--slot", "0", saved});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    const ToolRun write = merixcfg({"plc", "write", "--verify", saved});
    EXPECT_EQ(write.exitCode, 1) << write.out;
    // The first text says that sending the input mode failed, the second that the download
    // succeeded.
    EXPECT_THAT(write.out, HasSubstr("输入模式发送失败"));
    EXPECT_THAT(write.out, Not(HasSubstr("下载成功!")));

    server->kill();
    ASSERT_TRUE(server->waitForFinished(5000));
    // Read after the process has ended, so the text is complete.
    EXPECT_THAT(server->readAllStandardError().toStdString(),
                HasSubstr("retentive memory not saved"));
    start();
    ipc::IPCClient client;
    connectClient(client);
    // Started without the limit, the server loads 0x1111: the failed saves must not have damaged
    // the earlier state file.
    EXPECT_EQ(readWord(client, open(client), 5000), 0x1111u);
}

TEST_F(FerrumProcess, TerminationSignalClosesTheEndpoints) {
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n");
    QProcess* p = start();
    const auto socketFile = ipc::ResolveEndpoint(endpoint, nullptr);
    ASSERT_TRUE(socketFile);
    // Checked while the server runs, so that the file's absence after the stop means it was
    // removed.
    ASSERT_TRUE(QFile::exists(*socketFile));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(5000));
    // A process ended by the signal itself would count as a crash exit. A normal exit with code 0
    // shows that the server caught the signal and shut down in order.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(*socketFile)) << "no stale socket left behind";

    // A signal the moment the endpoint takes connections, while the rest is still being set up,
    // stops the server in order as well.
    const auto controlFile = ipc::ResolveEndpoint(controlEndpointName(endpoint), nullptr);
    ASSERT_TRUE(controlFile);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess& early = *launch();
        untilAccepting(early);
        early.terminate();
        ASSERT_TRUE(early.waitForFinished(5000));
        EXPECT_EQ(early.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(early.exitCode(), 0) << early.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(*socketFile));
        EXPECT_FALSE(QFile::exists(*controlFile));
        const QFileInfo folder(*socketFile);
        // Looks in the socket's own folder for names that begin with the socket's and contain
        // ".bind-", which an interrupted start could leave there.
        EXPECT_THAT(folder.dir().entryList({folder.fileName() + "*.bind-*"}), ::testing::IsEmpty())
            << "no socket bound under its own name is left";
        if (HasFailure())
            break;
    }
}

// A padding line is 10 bytes, so 120000 of them make 1200000 bytes, above the 1048576 of 1 MiB.
TEST_F(FerrumProcess, OversizedConfigurationIsRefusedWhole) {
    // Sound links, then comment lines past 1 MiB: a cut-off read would still parse.
    writeConfig("[link PLC1]\ntype = 90\nstate = none\n" + QString("# padding\n").repeated(120000));
    QProcess p;
    p.start(FERRUM_BINARY, {"--config", path("ferrum.ini")});
    // The outcome is kept and a server still running is stopped before the assertion, which would
    // otherwise leave the test at once.
    const bool finished = p.waitForFinished(10000);
    if (!finished) {
        p.terminate();
        p.waitForFinished(3000);
    }
    ASSERT_TRUE(finished) << "the server started on part of its configuration";
    // Status 2 marks a refused configuration, apart from the 1 given when the endpoint is already
    // taken.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_THAT(p.readAllStandardError().toStdString(), HasSubstr("larger than 1 MiB"));
}

TEST_F(FerrumProcess, TornStateFileIsRefusedWithALogLine) {
    writeConfig("[link PLC1]\ntype = 90\nstate = plc1.state\n");
    {
        QFile torn(path("plc1.state"));
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
        // The length is given because the data contains zero bytes: 8 characters and 4 more bytes
        // make 12, and then the file ends.
        torn.write("FERRUMR1\x01\x00\x00\x00", 12);
    }
    // The server still has to come up: a state file it cannot use is no reason to refuse service.
    QProcess* p = start();
    ASSERT_EQ(ctl("shutdown").exitCode, 0);
    ASSERT_TRUE(p->waitForFinished(5000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_THAT(p->readAllStandardError().toStdString(), HasSubstr("refused"));
    // The refused file is kept under another name, so its contents remain for inspection.
    EXPECT_TRUE(QFile::exists(path("plc1.state.refused")));
}

}  // namespace
}  // namespace merix::ferrum
