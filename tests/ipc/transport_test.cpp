// Client and server transport over real local sockets; the server runs on its own thread so
// that blocking calls of the client can be answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <functional>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ipc/client.h"
#include "ipc/endpoint.h"
#include "ipc/epoll_dispatcher.h"
#include "ipc/frame.h"
#include "ipc/message_target.h"
#include "ipc/server.h"
#include "ipc/vantor_time.h"
#include "unique_endpoint.h"

namespace merix::ipc {
namespace {

QString UniqueEndpoint() {
    return test::uniqueEndpoint("ipc-test");
}

// An IPCServer living on a thread of its own, on the event dispatcher ferrum serves it with.
class ThreadedServer {
  public:
    using Handler = std::function<void(IPCServer&, IPCServer::ClientId, const Packet&)>;

    // Everything that touches the server runs on its thread: it is built here without a parent, as
    // moveToThread requires, then moved, and the setup goes through Run. The dispatcher must be
    // set before start(), because a running QThread no longer accepts one.
    ThreadedServer(const QString& name, Handler handler) {
        thread_.setEventDispatcher(new EpollEventDispatcher);
        thread_.start();
        server_ = new IPCServer;
        server_->moveToThread(&thread_);
        // Run blocks until this has finished, so listening_ and error_ hold their final values
        // when the constructor returns and the test thread can read them without a lock. Listening
        // and installing the handler share one queued call, so the thread's event loop does not
        // turn between them.
        Run([&] {
            listening_ = server_->Listen(name, &error_);
            // The handler is captured by value, so the copy lives as long as the server does, not
            // just as long as the constructor's argument.
            server_->SetRequestHandler(
                [this, handler](IPCServer::ClientId client, const Packet& p) {
                    ++requests_;
                    handler(*server_, client, p);
                });
            // With no context object the lambda runs directly on the emitting thread, which is why
            // refusals_ is atomic.
            QObject::connect(server_, &IPCServer::refused,
                             [this](quint64, const QString&) { ++refusals_; });
        });
    }
    // The order matters. The server is deleted on the thread it lives on while that thread's loop
    // still runs; after quit() the blocking call would wait for a loop that no longer takes
    // events. wait() then ends the thread before thread_ is destroyed, since destroying a running
    // QThread aborts the program.
    ~ThreadedServer() {
        Run([&] { delete server_; });
        thread_.quit();
        thread_.wait();
    }
    // Returns only after the work is done, so lambdas may capture the caller's locals by
    // reference. Calling it from the server's own thread would deadlock; handlers already run
    // there and use the server reference they are given.
    void Run(const std::function<void()>& work) {
        QMetaObject::invokeMethod(server_, work, Qt::BlockingQueuedConnection);
    }
    bool listening() const { return listening_; }
    QString error() const { return error_; }
    // For use inside Run, since the object belongs to the other thread.
    IPCServer& server() { return *server_; }
    int requests() const { return requests_; }
    int refusals() const { return refusals_; }

  private:
    QThread thread_;
    IPCServer* server_ = nullptr;
    // Plain members are enough for this and error_: they are written once, inside the
    // constructor's blocking call.
    bool listening_ = false;
    QString error_;
    // Counted on the server's thread and read on the test's, hence atomic, like the counter of
    // refusals.
    std::atomic<int> requests_{0};
    std::atomic<int> refusals_{0};
};

// Records the notices it is handed and whether a call was running at the time.
class RecordingClient : public IPCClient {
  public:
    int OnIncomingMessage(const uint8_t* packet, size_t length) override {
        IPCSimpleMessage notice;
        notice.Unpack(packet, length);
        notices.push_back(notice.p1);
        // Sticky: one delivery during a call keeps it true, however many proper ones follow.
        deliveredInsideCall = deliveredInsideCall || inCall;
        return 0;
    }
    // Counts the request and starts nothing, so a failed connection attempt stays failed and the
    // test can see how often a launch was asked for.
    int LaunchServer() override {
        ++launches;
        return 0;
    }
    // Sets inCall around the whole blocking wait, so that a notice delivered from within it, by
    // either kind of wait, is caught by OnIncomingMessage.
    std::optional<uint32_t> Call(IPCMessage& message, bool semiSync) {
        inCall = true;
        auto result = semiSync ? SendSemiSyncMessage(message) : SendSyncMessage(message);
        inCall = false;
        return result;
    }
    std::vector<uint32_t> notices;
    bool inCall = false;
    bool deliveredInsideCall = false;
    int launches = 0;
};

// Answers type 3 with a notice first and then a string reply whose result is p1 + p2.
void EchoHandler(IPCServer& server, IPCServer::ClientId client, const Packet& request) {
    IPCSimpleMessage in;
    // A failed ASSERT returns from this function, so no reply goes out and the waiting client gets
    // no result.
    ASSERT_TRUE(in.Unpack(request.bytes));
    IPCSimpleMessage notice(18, in.p1, 0);
    // Sent ahead of the reply on purpose: the client meets the notice while it is still waiting
    // for its answer and has to put it aside.
    server.SendNotice(client, notice);
    IPCGetStringResp reply;
    reply.text = "answer";
    server.SendReply(client, request.header.requestId, reply, in.p1 + in.p2);
}

TEST(Transport, RequestGetsItsReplyAndNoticesArriveAfterTheCall) {
    const QString name = UniqueEndpoint();
    ThreadedServer server(name, EchoHandler);
    ASSERT_TRUE(server.listening()) << server.error().toStdString();

    // Both kinds of wait must behave alike, each on a fresh connection to the same server.
    for (bool semiSync : {false, true}) {
        RecordingClient client;
        ASSERT_NE(client.ConnectLocal(name), 0) << client.LastError().toStdString();
        EXPECT_TRUE(client.IsConnected());
        IPCGetStringResp response;
        // The request carries a pointer to the response, which is filled before the call returns.
        // With 40 and 2 the handler replies 42 and sends a notice holding 40.
        IPCSimpleRequest request(3, 40, 2, &response);
        EXPECT_EQ(client.Call(request, semiSync), 42u);
        EXPECT_EQ(response.text, "answer");
        EXPECT_TRUE(client.notices.empty()) << "a notice is never handed over inside the call";
        // qWaitFor runs the event loop, and that is what hands over the notice put aside during
        // the call.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.notices.empty(); }, 5000));
        EXPECT_EQ(client.notices, std::vector<uint32_t>{40});
        EXPECT_FALSE(client.deliveredInsideCall);
        client.Disconnect();
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(Transport, SemiSyncKeepsTheEventLoopRunningAndSyncDoesNot) {
    const QString name = UniqueEndpoint();
    ThreadedServer server(
        name, [](IPCServer& s, IPCServer::ClientId client, const Packet& request) {
            const uint32_t id = request.header.requestId;
            // The reply is put off by a timer, so the server's thread is not blocked meanwhile.
            // With s as context the timer fires on that thread and is dropped if the server is
            // deleted first.
            QTimer::singleShot(300, &s, [&s, client, id] { s.SendEmptyReply(client, 3, id, 1); });
        });
    ASSERT_TRUE(server.listening());
    RecordingClient client;
    ASSERT_NE(client.ConnectLocal(name), 0);
    for (bool semiSync : {false, true}) {
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        IPCSimpleMessage request(3);
        EXPECT_EQ(client.Call(request, semiSync), 1u);
        if (semiSync) {
            // A 20 ms ticker could fire about 15 times in the 300 ms wait; asking for more than
            // two leaves room for a slow machine.
            EXPECT_GT(ticks, 2);
        } else {
            // The synchronous wait processes no timer events on this thread, so not even one tick
            // gets through.
            EXPECT_EQ(ticks, 0);
        }
    }
}

TEST(Transport, RepliesThatDoNotFitTheResponseFailTheCall) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(uint32_t id)> reply;
        const char* reason;
    };
    // Each case builds its packet from the id of the pending request, so it is taken as the answer
    // to this call and fails for its own reason, not as a reply to some other request.
    const std::vector<Case> cases = {
        {"wrong type",
         [](uint32_t id) {
             return EncodePacket({77, FrameKind::Reply, id, 0}, std::vector<uint8_t>{0, 0});
         },
         "type 77"},
        {"truncated body",
         [](uint32_t id) {
             // The body announces a text of 5 bytes, but only the single 'a' follows.
             return EncodePacket({0, FrameKind::Reply, id, 0}, std::vector<uint8_t>{5, 0, 'a'});
         },
         "malformed"},
        {"error frame",
         [](uint32_t id) {
             return EncodeErrorPacket(3, id, ErrorCode::UnknownType, "no such thing");
         },
         "no such thing"},
        {"header refused (reserved byte set): fails at once, not after the wait",
         [](uint32_t id) {
             auto packet = EncodePacket({0, FrameKind::Reply, id, 0}, std::vector<uint8_t>{0, 0});
             packet[3] = 1;
             return packet;
         },
         "unreadable reply"},
    };
    for (const Case& c : cases) {
        const QString name = UniqueEndpoint();
        // The case is captured by reference; that holds because the server is destroyed at the end
        // of each round, while the table lives on.
        ThreadedServer server(
            name, [&c](IPCServer& s, IPCServer::ClientId client, const Packet& request) {
                s.SendPacket(client, c.reply(request.header.requestId));
            });
        RecordingClient client;
        ASSERT_NE(client.ConnectLocal(name), 0);
        client.SetReplyTimeout(std::chrono::milliseconds(5000));
        IPCGetStringResp response;
        // A marker: a failed call must leave the caller's response as it was, even when decoding
        // had already begun, as with the truncated body.
        response.text = "before";
        IPCSimpleRequest request(3, 0, 0, &response);
        EXPECT_FALSE(client.SendSyncMessage(request).has_value()) << c.what;
        // The reason also tells a refusal from a timeout, which would leave "no reply" here
        // instead.
        EXPECT_NE(client.LastError().indexOf(c.reason), -1) << client.LastError().toStdString();
        EXPECT_EQ(response.text, "before") << c.what;
        EXPECT_TRUE(client.IsConnected()) << "a refused reply does not end the connection";
    }
}

TEST(Transport, WaitIsBoundedAndEndsAtOnceWhenTheServerGoesAway) {
    const QString name = UniqueEndpoint();
    ThreadedServer server(name,
                          [](IPCServer& s, IPCServer::ClientId client, const Packet& request) {
                              IPCSimpleMessage in;
                              in.Unpack(request.bytes);
                              // The first parameter selects the behaviour: 1 drops the client,
                              // while 0 gets no answer at all, so only the client's own timeout
                              // can end that call.
                              if (in.p1 == 1) {
                                  s.DropClient(client, "");
                              }
                          });
    for (bool semiSync : {false, true}) {
        RecordingClient client;
        ASSERT_NE(client.ConnectLocal(name), 0);
        client.SetReplyTimeout(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        IPCSimpleMessage silent(3, 0);
        EXPECT_FALSE(client.Call(silent, semiSync).has_value());
        // Slightly below the 300 ms set above, to allow for coarse timers.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_NE(client.LastError().indexOf("no reply"), -1);

        bool signalled = false;
        QObject::connect(&client, &IPCClient::disconnected, [&] { signalled = true; });
        // The limit is raised well above the 3000 ms checked below, so an early return can only
        // come from the lost connection. That this request reaches the server also shows that the
        // earlier timeout left the connection usable.
        client.SetReplyTimeout(std::chrono::milliseconds(10000));
        clock.restart();
        IPCSimpleMessage dropped(3, 1);
        EXPECT_FALSE(client.Call(dropped, semiSync).has_value());
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_FALSE(client.IsConnected());
        // No event loop runs between the call and this check, so the signal must have been emitted
        // before the call returned.
        EXPECT_TRUE(signalled);
        // A send on a closed connection fails with its own reason; it does not connect again by
        // itself.
        IPCSimpleMessage after(3, 0);
        EXPECT_FALSE(client.SendSyncMessage(after).has_value());
        EXPECT_NE(client.LastError().indexOf("not connected"), -1);
    }
}

TEST(Transport, OneServerPerEndpointAndStaleSocketsAreReplaced) {
    const QString name = UniqueEndpoint();
    {
        ThreadedServer first(name, EchoHandler);
        ASSERT_TRUE(first.listening());
        // The first server is still listening on the name, so this one must fail and leave the
        // endpoint to it. Both are gone at the end of the block, before the stale file is made.
        ThreadedServer second(name, EchoHandler);
        EXPECT_FALSE(second.listening());
        EXPECT_NE(second.error().indexOf("already serves"), -1) << second.error().toStdString();
    }
    // A socket file left behind by a server that died.
    const QString path = *ResolveEndpoint(name, nullptr);
    // bind() creates the socket file and close() does not remove it. As listen() is not called,
    // the file exists but nobody accepts on it, just as after a crash.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy ends the copy with a null byte even when it has to cut the path.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
    ThreadedServer revived(name, EchoHandler);
    EXPECT_TRUE(revived.listening()) << revived.error().toStdString();
    RecordingClient client;
    ASSERT_NE(client.ConnectLocal(name), 0);
    IPCSimpleMessage request(3, 1, 1);
    // A full exchange, 1 + 1 = 2, shows that clients reach the new server and not just that Listen
    // reported success.
    EXPECT_EQ(client.SendSyncMessage(request), 2u);
}

TEST(Transport, BadFramesAreRefusedAndOtherClientsStillServed) {
    const QString name = UniqueEndpoint();
    ThreadedServer server(name, EchoHandler);
    const QString path = *ResolveEndpoint(name, nullptr);

    // Sends bytes outside the client class and returns true once the server reacts in either way,
    // by closing the connection or by sending something back; false means 3 seconds of silence.
    auto raw = [&](const std::vector<uint8_t>& bytes) {
        QLocalSocket socket;
        socket.connectToServer(path);
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        socket.flush();
        return QTest::qWaitFor(
            [&] {
                socket.waitForReadyRead(10);
                return socket.state() != QLocalSocket::ConnectedState ||
                       socket.bytesAvailable() > 0;
            },
            3000);
    };
    // Oversized: the stream is lost, the client is dropped.
    CArkive oversized;
    // Only the length prefix is sent, one above the limit. The server has to refuse on the
    // announced size, without waiting for a body that does not come.
    oversized.StoreDWord(uint32_t(kMaxPacketSize + 1));
    EXPECT_TRUE(raw(oversized.Buffer()));
    // A reply sent to the server is answered with an error frame.
    EXPECT_TRUE(raw(EncodeFrame(EncodePacket({3, FrameKind::Reply, 5, 0}, {}))));
    // The refusals are counted on the server's thread, so they may show up a little after the
    // sockets have reacted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.refusals() >= 2; }, 3000));
    EXPECT_EQ(server.requests(), 0);

    RecordingClient client;
    ASSERT_NE(client.ConnectLocal(name), 0);
    IPCSimpleMessage request(3, 2, 3);
    EXPECT_EQ(client.SendSyncMessage(request), 5u);
}

// A message of many words: u32 count, then the words.
class WordsMessage : public IPCMessage {
  public:
    // The defaults allow an empty object to be made first and then filled by Unpack.
    explicit WordsMessage(uint16_t type = 0, std::vector<uint32_t> words = {})
        : IPCMessage(type), words(std::move(words)) {}
    // One function serves both directions, so the base class part, the count and the words must
    // keep the same order when loading and when storing.
    void Cerealize(CArkive& ar) override {
        IPCMessage::Cerealize(ar);
        if (ar.IsLoading()) {
            // The count comes from the packet, so it is capped at the number of words the largest
            // packet could hold; a wrong count cannot ask for more memory than that.
            words.resize(std::min<uint32_t>(ar.LoadDWord(), kMaxPacketSize / 4));
            for (uint32_t& word : words)
                word = ar.LoadDWord();
        } else {
            ar.StoreDWord(uint32_t(words.size()));
            for (uint32_t word : words)
                ar.StoreDWord(word);
        }
    }
    std::vector<uint32_t> words;
};

// Overflow wraps modulo 2^32, which is well defined for unsigned values, so client and server
// arrive at the same 32-bit result.
uint32_t Sum(const std::vector<uint32_t>& words) {
    uint32_t sum = 0;
    for (uint32_t word : words)
        sum += word;
    return sum;
}

// A request far larger than the socket takes at once goes whole, and a large notice that the
// server sends before its reply comes in meanwhile, for both kinds of wait.
TEST(Transport, FramesLargerThanTheSocketBufferGoWholeBothWays) {
    const QString name = UniqueEndpoint();
    // The reply's sum covers all the words but not their order; the notice, which returns the last
    // 50,000 words reversed, shows that the order survived too.
    ThreadedServer server(name, [](IPCServer& s, IPCServer::ClientId client, const Packet& p) {
        WordsMessage in;
        ASSERT_TRUE(in.Unpack(p.bytes));
        // Under the server's limit for what a client has not read yet.
        WordsMessage notice(18,
                            std::vector<uint32_t>(in.words.rbegin(), in.words.rbegin() + 50'000));
        s.SendNotice(client, notice);
        s.SendEmptyReply(client, 3, p.header.requestId, Sum(in.words));
    });
    std::vector<uint32_t> words(200'000);
    // The product is cut to 32 bits. An odd factor gives a different value for each index (0,
    // 2654435761, 1013904226 and so on), so lost or repeated pieces do not go unnoticed.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(i * 2654435761u);
    for (bool semiSync : {false, true}) {
        SCOPED_TRACE(semiSync);
        struct Client : IPCClient {
            int OnIncomingMessage(const uint8_t* packet, size_t length) override {
                WordsMessage notice;
                EXPECT_TRUE(notice.Unpack(packet, length));
                received.push_back(notice.words);
                return 0;
            }
            std::vector<std::vector<uint32_t>> received;
        } client;
        ASSERT_NE(client.ConnectLocal(name), 0);
        // 200,000 words are 800,000 bytes, sent while the server may already be writing 200,000
        // bytes back. A client that only wrote and did not read in between could leave both sides
        // waiting for each other.
        WordsMessage request(3, words);
        const auto result =
            semiSync ? client.SendSemiSyncMessage(request) : client.SendSyncMessage(request);
        ASSERT_TRUE(result.has_value()) << client.LastError().toStdString();
        EXPECT_EQ(*result, Sum(words));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.received.empty(); }, 5000));
        EXPECT_EQ(client.received.front(),
                  std::vector<uint32_t>(words.rbegin(), words.rbegin() + 50'000));
    }
}

// A client that goes away half-way through a frame, or while output it did not read waits for it
// in the server, is let go: no part of its frame is served, nothing of it is kept, and the others
// are served as before.
TEST(Transport, AClientGoneMidFrameOrWithOutputWaitingIsLetGo) {
    const QString name = UniqueEndpoint();
    ThreadedServer server(name, [](IPCServer& s, IPCServer::ClientId client, const Packet& p) {
        if (p.header.type == 4) {  // more than a socket holds, for a client that never reads
            // 60,000 words are 240,000 bytes; what the socket does not take has to wait in the
            // server.
            WordsMessage notice(18, std::vector<uint32_t>(60'000, 7));
            s.SendNotice(client, notice);
        }
        s.SendEmptyReply(client, p.header.type, p.header.requestId, 0);
    });
    std::atomic<int> gone{0};
    // Connected before the first client arrives, so no departure is missed. The lambda runs on the
    // server's thread, hence the atomic counter.
    server.Run([&] {
        QObject::connect(&server.server(), &IPCServer::clientDisconnected, [&] { ++gone; });
    });
    const QString path = *ResolveEndpoint(name, nullptr);
    const auto connectRaw = [&] {
        int error = 0;
        const int fd = ConnectLocalStream(path, std::chrono::milliseconds(2000), &error);
        EXPECT_GE(fd, 0) << error;
        return fd;
    };
    const auto sendRaw = [](int fd, const std::vector<uint8_t>& bytes) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test program.
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    };

    const auto frame = EncodeFrame(EncodePacket({3, FrameKind::Request, 1, 0}, {}));
    const int halfway = connectRaw();
    // Nine bytes, then the end of the stream: the frame stays incomplete and must not reach the
    // handler.
    sendRaw(halfway, std::vector<uint8_t>(frame.begin(), frame.begin() + 9));
    ::close(halfway);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone == 1; }, 3000));

    const int silent = connectRaw();
    sendRaw(silent, EncodeFrame(EncodePacket({4, FrameKind::Request, 1, 0}, {})));
    // Closing right away could come before the request was served. Waiting until output is queued
    // makes sure that the client leaves with data still held for it. The amount is read through
    // Run, as it belongs to the server's thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            qint64 pending = 0;
            server.Run([&] {
                for (IPCServer::ClientId id : server.server().Clients())
                    pending += server.server().PendingOutput(id);
            });
            return pending > 0;
        },
        3000))
        << "the notice is larger than the socket takes";
    ::close(silent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone == 2; }, 3000));
    // That one is the type 4 request; the half frame was not counted.
    EXPECT_EQ(server.requests(), 1) << "only the whole frame was served";

    RecordingClient client;
    ASSERT_NE(client.ConnectLocal(name), 0);
    IPCSimpleMessage request(3, 2, 3);
    EXPECT_EQ(client.SendSyncMessage(request), 0u);
    client.Disconnect();
    // The departure is noticed on the server's thread some time after Disconnect, so the list of
    // clients is checked only once the third signal has come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone == 3; }, 3000));
    server.Run([&] { EXPECT_TRUE(server.server().Clients().isEmpty()); });
}

// Between requests the event loop hands over what the server sends: a notice, and its end.
TEST(Transport, BetweenRequestsNoticesAndTheServersEndArriveThroughTheEventLoop) {
    const QString name = UniqueEndpoint();
    // Carries the client's id from the server's thread to the test. It is declared before the
    // server, so it outlives the handler that writes to it.
    std::atomic<quint64> seen{0};
    ThreadedServer server(name, [&seen](IPCServer& s, IPCServer::ClientId client, const Packet& p) {
        seen = client;
        s.SendEmptyReply(client, 3, p.header.requestId, 0);
    });
    RecordingClient client;
    ASSERT_NE(client.ConnectLocal(name), 0);
    // This exchange exists for its side effect: once the reply is in, seen holds the id that the
    // notices and the drop below need.
    IPCSimpleMessage hello(3);
    ASSERT_EQ(client.SendSyncMessage(hello), 0u);
    bool ended = false;
    QObject::connect(&client, &IPCClient::disconnected, [&] { ended = true; });

    // No call is pending here, so nothing but the event loop can pick these notices up. The test
    // thread is blocked in Run while they are sent, so both are handed over later, in the order
    // sent.
    server.Run([&] {
        for (uint32_t value : {7u, 8u}) {
            IPCSimpleMessage notice(18, value);
            server.server().SendNotice(seen, notice);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.notices.size() == 2; }, 5000));
    EXPECT_EQ(client.notices, (std::vector<uint32_t>{7, 8}));
    EXPECT_TRUE(client.IsConnected());

    server.Run([&] { server.server().DropClient(seen, "test"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_FALSE(client.IsConnected());
    QTest::qWait(50);  // the descriptor's end is reported once, not again and again
    EXPECT_NE(client.LastError().indexOf("went away"), -1) << client.LastError().toStdString();
}

TEST(Transport, AbsentEndpointAsksToLaunchTheServerOnce) {
    RecordingClient client;
    EXPECT_EQ(client.ConnectLocal(UniqueEndpoint()), 0);
    EXPECT_EQ(client.launches, 1);
    EXPECT_FALSE(client.IsConnected());
    // A bad name is turned down before any launch is considered, so the counter stays at 1.
    EXPECT_EQ(client.ConnectLocal("../escape"), 0);
    EXPECT_EQ(client.launches, 1);
    EXPECT_NE(client.LastError().indexOf("invalid endpoint name"), -1);
}

TEST(Endpoint, SocketFolderMustBeTheUsersOwnAndClosed) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The environment is shared by the whole process and other tests resolve endpoints too, so the
    // old value is put back at the end.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    const QString folder = runtime.path() + "/ferrum";

    QString why;
    // The folder does not exist yet; resolving the name creates it.
    auto path = ResolveEndpoint("IPCCommServer", &why);
    ASSERT_TRUE(path) << why.toStdString();
    EXPECT_EQ(*path, folder + "/IPCCommServer");
    struct stat info {};
    // lstat looks at the entry itself and does not follow a link.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Resolving does not quietly tighten the permissions of an existing folder; it fails and says
    // why.
    EXPECT_FALSE(ResolveEndpoint("IPCCommServer", &why));
    EXPECT_NE(why.indexOf("open to other users"), -1) << why.toStdString();

    QDir(folder).removeRecursively();
    QDir().mkdir(runtime.path() + "/elsewhere");
    // The link leads to a real folder, yet it must be refused, because the check is on the entry
    // itself and not on its target.
    ASSERT_TRUE(QFile::link(runtime.path() + "/elsewhere", folder));
    EXPECT_FALSE(ResolveEndpoint("IPCCommServer", &why));
    EXPECT_NE(why.indexOf("not a folder"), -1) << why.toStdString();

    for (const QString& bad : {QString(""), QString("a/b"), QString(".."), QString("with space"),
                               QString("x\\y"), QString(61, 'n'), QString(61, 'n') + ".ctl"}) {
        EXPECT_FALSE(ResolveEndpoint(bad, &why)) << bad.toStdString();
    }
    if (saved.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", saved);
    }
    // The longest name and its control endpoint: one rule for client and server.
    EXPECT_TRUE(ResolveEndpoint(QString(60, 'n'), &why)) << why.toStdString();
    // The limit applies to the name before the control endpoint is derived from it: 60 letters
    // pass in both forms, 61 in neither.
    EXPECT_TRUE(ResolveEndpoint(ControlEndpointName(QString(60, 'n')), &why)) << why.toStdString();
}

TEST(Endpoint, NameComesFromTheEnvironmentWhenSet) {
    const QByteArray saved = qgetenv(kEndpointEnvironment);
    qunsetenv(kEndpointEnvironment);
    // The variable is read at each call and not remembered, so the changes below take effect at
    // once.
    EXPECT_EQ(EndpointName(), "IPCCommServer");
    qputenv(kEndpointEnvironment, "private-1");
    EXPECT_EQ(EndpointName(), "private-1");
    qputenv(kEndpointEnvironment, "");
    EXPECT_EQ(EndpointName(), "IPCCommServer") << "empty means the standard endpoint";
    if (saved.isEmpty()) {
        qunsetenv(kEndpointEnvironment);
    } else {
        qputenv(kEndpointEnvironment, saved);
    }
}

class CountingTarget : public CWindowTarget {
  public:
    // One entry per message: its number and whether a message object came with it.
    std::vector<std::pair<uint32_t, bool>> handled;

  protected:
    // The message is passed by reference and only looked at, so ownership stays with the caller.
    intptr_t HandleWindowMessage(uint32_t number, quintptr,
                                 std::unique_ptr<IPCMessage>& lParam) override {
        handled.emplace_back(number, lParam != nullptr);
        return 0;
    }
};

TEST(MessageTarget, PostedMessagesRunLaterInOrder) {
    CountingTarget target;
    target.PostMessage(2118, 1, std::make_unique<IPCSimpleMessage>(5));
    target.PostMessage(7, 0);
    // PostMessage only queues, even on the target's own thread; the handler first runs in
    // processEvents below.
    EXPECT_TRUE(target.handled.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(target.handled.size(), 2u);
    EXPECT_EQ(target.handled[0], std::make_pair(2118u, true));
    // The second post left out the message object, so the handler got a null pointer.
    EXPECT_EQ(target.handled[1], std::make_pair(7u, false));
}

TEST(VantorTime, DiffIsInMilliseconds) {
    const CVantorTime start;
    const CVantorTime later(start.TimePoint() + std::chrono::milliseconds(1500));
    // The result is the first argument minus the second and keeps its sign, so swapping them gives
    // -1500.
    EXPECT_EQ(CVantorTime::Diff(later, start), 1500);
    EXPECT_EQ(CVantorTime::Diff(start, later), -1500);
}

}  // namespace
}  // namespace merix::ipc
