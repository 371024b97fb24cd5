// The server asks which link to open, in its own event loop: a stand-in chooser program answers
// (or not), the reply goes out when it has, other clients are served meanwhile, and the waiting
// link has no reply timeout for it but fails at once when the server goes away.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <memory>

#include "ferrum/ferrum_server.h"
#include "link/messages.h"
#include "link/server_link.h"
#include "unique_endpoint.h"
#include "wait_until.h"

namespace merix::ferrum {
namespace {

using test::waitUntil;

constexpr auto kTwoLinks = "[link Line A]\ntype = 90\n[link Line B]\ntype = 87\nmode = STOP\n";

// Server and clients share this process and its event loop. A client call therefore has to keep
// the loop running while it waits, or the server could never answer it; timers set before such a
// call fire inside it.
class LinkChooserServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const auto parsed = parseServerConfig(kTwoLinks, ".");
        ASSERT_TRUE(parsed.config);
        server = std::make_unique<FerrumServer>(*parsed.config, QString());
        QString error;
        ASSERT_TRUE(server->start(endpoint.endpoint(), &error)) << error.toStdString();
    }

    // A chooser that notes its arguments, input and process id, waits `seconds` and prints
    // `answer` with exit status `code`.
    void useChooser(const QString& answer, double seconds = 0, int code = 0) {
        const QString path = dir.filePath("chooser.sh");
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each arg() replaces the lowest marker left, so the folder goes into every %1 and the
        // others follow in order. `cat` returns at the end of its input, so the pid file appears
        // only after the server has written the links and closed the pipe.
        script.write(QString("#!/bin/sh\necho \"$@\" > '%1/args'\ncat > '%1/input'\n"
                             "echo $$ > '%1/pid'\nsleep %2\necho %3\nexit %4\n")
                         .arg(dir.path())
                         .arg(seconds)
                         .arg(answer)
                         .arg(code)
                         .toUtf8());
        script.close();
        // Without the execute bit the script could not be started, and the server would fall back
        // as it does for a missing chooser.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        server->setChooserProgram(path);
    }
    QByteArray noted(const QString& name) {
        QFile file(dir.filePath(name));
        // A file not written yet reads as empty, which the tests take as "the chooser has not got
        // that far".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<link::ServerLink> connectLink() {
        auto serverLink = std::make_unique<link::ServerLink>();
        // Shorter than the 1 s and 8 s the slow choosers take, so a wait bound by the reply
        // timeout would end too early and show up.
        serverLink->SetReplyTimeout(std::chrono::milliseconds(300));
        EXPECT_NE(serverLink->Connect(nullptr, link::kProgramClientKind), 0);
        return serverLink;
    }
    // GetConnectionName, with a wait that lets this process's server answer.
    std::string nameOf(link::ServerLink& serverLink, uint32_t connection) {
        ipc::IPCGetStringResp name;
        ipc::IPCSimpleRequest request(link::kGetConnectionName, connection, 0, &name);
        return serverLink.SendSemiSyncMessage(request) ? name.text : "(no reply)";
    }

    // Members are destroyed in reverse order: the server goes first, while its endpoint and the
    // folder with the chooser script still exist.
    QTemporaryDir dir;
    test::ScopedEndpoint endpoint{test::uniqueEndpoint("chooser-test")};
    std::unique_ptr<FerrumServer> server;
};

TEST_F(LinkChooserServer, TheChosenLinkOpensAfterTheUserTookLongerThanTheReplyTimeout) {
    useChooser("2", 1.0);
    const auto link = connectLink();
    // Another client is served while the choice is open.
    std::unique_ptr<link::ServerLink> other;
    uint32_t otherConnection = 0;
    bool choiceOpenMeanwhile = false;
    // 400 ms is past the reply timeout of 300 ms and before the chooser's 1 s is over. The
    // callback runs inside the OpenConnection below.
    QTimer::singleShot(400, [&] {
        other = connectLink();
        // Option 1 names the link, so this client gets its connection without a second question.
        otherConnection = other->OpenConnection(0, 1);
        choiceOpenMeanwhile = !noted("pid").isEmpty() && noted("args").contains("--owner");
    });
    QElapsedTimer clock;
    clock.start();
    const uint32_t connection = link->OpenConnection(0x2a00007, 0);
    // A little under the chooser's 1000 ms, to leave room for timer tolerance.
    EXPECT_GE(clock.elapsed(), 900) << "the reply waited for the choice";
    ASSERT_NE(connection, 0u);
    EXPECT_EQ(nameOf(*link, connection), "Line B");

    EXPECT_TRUE(choiceOpenMeanwhile);
    ASSERT_NE(otherConnection, 0u);
    EXPECT_EQ(nameOf(*other, otherConnection), "Line A");
    // The owner window is passed in decimal: 0x2a00007 becomes 44040199.
    EXPECT_EQ(noted("args").trimmed(),
              QByteArray("--owner ") + QByteArray::number(0x2a00007) + " --preselect 1");
    EXPECT_EQ(noted("input"), "90\tRUN\tin\tLine A\n87\tSTOP\tin\tLine B\n");
}

TEST_F(LinkChooserServer, CancelAnswersZeroAndAChooserThatFailsLeavesTheDefaultLink) {
    const auto link = connectLink();
    // Printing 0 with exit status 0 is a cancel, a valid answer. The fallback to the default link
    // below is for a chooser that gives no answer.
    useChooser("0");
    EXPECT_EQ(link->OpenConnection(0, 0), 0u);

    useChooser("", 0, 1);  // the chooser could not be shown
    const uint32_t fallback = link->OpenConnection(0, 0);
    ASSERT_NE(fallback, 0u);
    EXPECT_EQ(nameOf(*link, fallback), "Line A");

    // Nothing was written at this path, so here the program cannot even start, whereas the one
    // above ran and failed.
    server->setChooserProgram(dir.filePath("missing-chooser"));
    const uint32_t missing = link->OpenConnection(0, 0);
    ASSERT_NE(missing, 0u);
    EXPECT_EQ(nameOf(*link, missing), "Line A");

    server->setChooserProgram({});  // none: option 0 opens the default link at once
    EXPECT_EQ(nameOf(*link, link->OpenConnection(0, 0)), "Line A");
}

TEST_F(LinkChooserServer, OneQuestionPerClientAtATime) {
    useChooser("2", 1.0);
    const auto link = connectLink();
    // Starts at 1 so that a 0 afterwards proves the nested call ran and was refused.
    uint32_t second = 1;
    // At 300 ms the first question is still open, as its chooser takes 1 s. The same client asks
    // again from inside its own wait, and the first question must survive that.
    QTimer::singleShot(300, [&] { second = link->OpenConnection(0, 0); });
    const uint32_t first = link->OpenConnection(0, 0);
    EXPECT_EQ(second, 0u) << "asked while its first question is open";
    ASSERT_NE(first, 0u);
    EXPECT_EQ(nameOf(*link, first), "Line B");
}

TEST_F(LinkChooserServer, TheWaitEndsAtOnceWhenTheServerGoesAway) {
    useChooser("2", 8);
    const auto link = connectLink();
    // Destroys the server from inside the client's wait, 7.5 s before the chooser would answer.
    QTimer::singleShot(500, [&] { server.reset(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link->OpenConnection(0, 0), 0u);
    // Below the chooser's 8 s, so the wait cannot have ended by the chooser finishing.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(link->IsConnected());
    const qint64 chooser = noted("pid").trimmed().toLongLong();
    // Also guards the call below: kill() with process id 0 would address the test's own process
    // group.
    ASSERT_GT(chooser, 0);
    // Signal 0 sends nothing and only asks whether the process exists. 3 s after the server went,
    // the script would still be sleeping by itself, so its end means it was stopped.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(chooser), 0) != 0; }, 3000))
        << "nobody waits for the chooser any more";
}

// Stopping the server drops its clients; each drop looks for the client's open choice, which
// must still be there to look in, after a choice was made as much as while one is open.
TEST_F(LinkChooserServer, StopsCleanlyWithClientsConnectedAfterAChoice) {
    useChooser("2");
    const auto chose = connectLink();
    const uint32_t connection = chose->OpenConnection(0, 0);
    ASSERT_NE(connection, 0u);
    const auto idle = connectLink();
    const uint32_t idleConnection = idle->OpenConnection(0, 1);
    ASSERT_NE(idleConnection, 0u);
    server.reset();
    EXPECT_EQ(nameOf(*chose, connection), "(no reply)");
    EXPECT_EQ(nameOf(*idle, idleConnection), "(no reply)");
}

TEST_F(LinkChooserServer, AClosingProgramStopsWaitingForTheChoice) {
    useChooser("2", 8);
    const auto link = connectLink();
    // Shutdown starts at 300 ms and allows 200 ms more, so the call should return after about half
    // a second.
    QTimer::singleShot(300, [&] { link->BeginShutdown(std::chrono::milliseconds(200)); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link->OpenConnection(0, 0), 0u);
    EXPECT_LT(clock.elapsed(), 3000) << "the shutdown's wait bounds the choice's";
}

TEST_F(LinkChooserServer, AClientThatGoesAwayTakesItsChooserWithIt) {
    useChooser("2", 8);
    auto link = connectLink();
    // The server stays up here, so the chooser's end must come from the client leaving and not
    // from the server's own cleanup.
    QTimer::singleShot(500, [&] { link->Disconnect(); });
    EXPECT_EQ(link->OpenConnection(0, 0), 0u);
    const qint64 chooser = noted("pid").trimmed().toLongLong();
    ASSERT_GT(chooser, 0);
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(chooser), 0) != 0; }, 3000));
}

}  // namespace
}  // namespace merix::ferrum
