// The epoll event dispatcher as the application's own: timers, posted events, socket notifiers,
// wake-ups from another thread and quitting, each through the Qt calls that use them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "ipc/epoll_dispatcher.h"

namespace {

using merix::ipc::EpollEventDispatcher;

void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
        static int argc = 1;
        static char name[] = "epoll_dispatcher_test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

class EpollDispatcher : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_NE(dynamic_cast<EpollEventDispatcher*>(QAbstractEventDispatcher::instance()),
                  nullptr);
    }
    // Runs `loop` with a guard that ends it (and fails the test) should nothing else end it.
    static int Run(QEventLoop& loop) {
        bool guarded = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            guarded = true;
            loop.exit(-1);
        });
        guard.start(10000);
        const int code = loop.exec();
        EXPECT_FALSE(guarded) << "the loop did not end by itself";
        return code;
    }
    // Takes whatever is ready now, without waiting.
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(EpollDispatcher, TimersFireInTheOrderTheyAreDueAndAStoppedOneNever) {
    QEventLoop loop;
    std::vector<std::string> fired;
    QTimer repeating;
    repeating.setInterval(3);
    QObject::connect(&repeating, &QTimer::timeout, [&] {
        fired.push_back("repeat");
        if (std::count(fired.begin(), fired.end(), "repeat") == 3) {
            loop.exit(5);
        }
    });
    QTimer stopped;
    QObject::connect(&stopped, &QTimer::timeout, [&] { fired.push_back("stopped"); });
    stopped.start(1);
    QTimer::singleShot(1, [&] { fired.push_back("one"); });
    QTimer::singleShot(0, [&] { fired.push_back("zero"); });
    QTimer longer;
    longer.start(60000);
    EXPECT_GT(longer.remainingTime(), 0);
    EXPECT_LE(longer.remainingTime(), 60000);
    stopped.stop();
    repeating.start();

    EXPECT_EQ(Run(loop), 5);
    const std::vector<std::string> expected{"zero", "one", "repeat", "repeat", "repeat"};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(QAbstractEventDispatcher::instance()->registeredTimers(&repeating).size(), 1);
    repeating.stop();
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&repeating).isEmpty());
}

TEST_F(EpollDispatcher, ATimerIsNotFiredAgainInsideItsOwnHandler) {
    QEventLoop loop;
    int entered = 0;
    int nestedSawIt = -1;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++entered;
        if (entered == 1) {
            // A nested loop inside the handler: other events run, this timer does not.
            QEventLoop nested;
            QTimer::singleShot(2, &nested, [&] {
                nestedSawIt = entered;
                nested.quit();
            });
            nested.exec();
        } else {
            loop.quit();
        }
    });
    timer.start();
    Run(loop);
    EXPECT_EQ(nestedSawIt, 1);
    EXPECT_EQ(entered, 2);
}

TEST_F(EpollDispatcher, PostedCallsAndDeferredDeletesRunInTheLoop) {
    QEventLoop loop;
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    std::vector<int> calls;
    QMetaObject::invokeMethod(
        &loop, [&] { calls.push_back(1); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            calls.push_back(2);
            loop.quit();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(calls.size(), 0u);
    Run(loop);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    Settle();
    EXPECT_TRUE(doomed.isNull());
}

// A connected socket pair: [0] is watched, [1] is the peer.
struct Pair {
    int fd[2] = {-1, -1};
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd), 0); }
    ~Pair() {
        for (int f : fd) {
            if (f >= 0) {
                ::close(f);
            }
        }
    }
    void Send(char byte) const { EXPECT_EQ(::write(fd[1], &byte, 1), 1); }
    void Drain() const {
        char buffer[64];
        while (::read(fd[0], buffer, sizeof buffer) > 0) {
        }
    }
};

TEST_F(EpollDispatcher, SocketNotifiersReportReadingWritingAndAGonePeer) {
    Pair pair;
    int reads = 0;
    int writes = 0;
    QSocketNotifier reader(pair.fd[0], QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [&] {
        ++reads;
        pair.Drain();
    });
    QSocketNotifier writer(pair.fd[0], QSocketNotifier::Write);
    QObject::connect(&writer, &QSocketNotifier::activated, [&] {
        ++writes;
        writer.setEnabled(false);  // room is there until the buffer fills: once is enough
    });

    Settle();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(writes, 1);  // an empty socket has room at once

    pair.Send('a');
    Settle();
    EXPECT_EQ(reads, 1);

    // A disabled reader hears nothing; enabled again it finds what came meanwhile.
    reader.setEnabled(false);
    pair.Send('b');
    Settle();
    EXPECT_EQ(reads, 1);
    reader.setEnabled(true);
    Settle();
    EXPECT_EQ(reads, 2);

    // The peer goes: the reader is told (its read then finds the end).
    ::close(pair.fd[1]);
    pair.fd[1] = -1;
    QEventLoop loop;
    QObject::connect(&reader, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    Run(loop);
    EXPECT_GE(reads, 3);
    reader.setEnabled(false);
}

TEST_F(EpollDispatcher, ANotifierDeletedByAnEarlierOneOfTheSameRoundIsNotCalled) {
    Pair first;
    Pair second;
    int secondCalls = 0;
    auto* later = new QSocketNotifier(second.fd[0], QSocketNotifier::Read);
    QObject::connect(later, &QSocketNotifier::activated, [&] { ++secondCalls; });
    QSocketNotifier killer(first.fd[0], QSocketNotifier::Read);
    QObject::connect(&killer, &QSocketNotifier::activated, [&] {
        first.Drain();
        delete later;
        later = nullptr;
    });
    // Both ready in one wake-up: the first pair's reader takes the second's away.
    first.Send('x');
    second.Send('y');
    Settle();
    EXPECT_EQ(later, nullptr);
    EXPECT_LE(secondCalls, 1);  // only when it came before the delete in that round
}

TEST_F(EpollDispatcher, AnotherThreadWakesABlockedLoopAndQuitsIt) {
    QEventLoop loop;
    bool ran = false;
    // Nothing is due in this loop: only the other thread's post ends its wait.
    std::thread other([&] {
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                ran = true;
                loop.exit(3);
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(Run(loop), 3);
    other.join();
    EXPECT_TRUE(ran);

    // A quit sent from another thread while the loop waits.
    std::thread quitter([&] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
    EXPECT_EQ(Run(loop), 0);
    quitter.join();
}

TEST_F(EpollDispatcher, QuittingAnInnerLoopLeavesTheOuterRunning) {
    QEventLoop outer;
    std::vector<std::string> steps;
    QTimer::singleShot(0, [&] {
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] {
            steps.push_back("inner quits");
            inner.exit(9);
        });
        steps.push_back("inner ended " + std::to_string(inner.exec()));
        QTimer::singleShot(1, &outer, [&] {
            steps.push_back("outer quits");
            outer.quit();
        });
    });
    Run(outer);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner quits", "inner ended 9", "outer quits"}));
}

}  // namespace
