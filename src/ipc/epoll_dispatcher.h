// An event dispatcher for a server's thread, on one epoll set: every socket notifier's descriptor
// sits in the set itself, so a request wakes the thread in one epoll_wait that already names the
// client's socket (then its receive and its send), where the GLib loop polls its own descriptors
// first and the socket's readiness is looked up after. Timers, posted events and wake-ups from
// other threads (an eventfd in the same set) work as in any Qt event loop.
//
// Install it before the application object: QCoreApplication::setEventDispatcher(new ...).
#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>
#include <atomic>
#include <chrono>
#include <vector>

namespace merix::ipc {

class EpollEventDispatcher : public QAbstractEventDispatcher {
    Q_OBJECT
  public:
    explicit EpollEventDispatcher(QObject* parent = nullptr);
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

  private:
    using Clock = std::chrono::steady_clock;
    // The notifiers of one descriptor, by type (read, write, exception).
    struct Watched {
        QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
        uint32_t events = 0;  // what the epoll set holds for it
    };
    struct Timer {
        int id = 0;
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
        Clock::time_point due;
        bool firing = false;  // its event runs now: a nested loop does not fire it again
    };

    // The registered timer of that id, timers_.end() when there is none.
    std::vector<Timer>::iterator TimerOf(int timerId);
    // Tells the epoll set what the descriptor's notifiers wait for now.
    void Update(int fd, Watched& watched);
    // Milliseconds until the first timer is due (0: one is due), -1 without timers.
    int TimeoutMs(Clock::time_point now) const;
    // Sends the timer events that are due; whether any was sent.
    bool FireTimers();
    // Sends the socket events the ready descriptors call for; whether any was sent.
    bool Activate(int fd, uint32_t events);

    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> wakeUpSent_{false};
    std::atomic<bool> interrupted_{false};
    QHash<int, Watched> watched_;
    std::vector<Timer> timers_;
};

}  // namespace merix::ipc
