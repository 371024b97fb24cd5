/*
 * Runs Qt's event loop on one epoll set: a round sends posted events, waits for a descriptor or
 * the nearest timer, passes socket events to their notifiers and then fires the timers that are
 * due. The watched descriptors and the timers live in two containers that handlers may change in
 * the middle of a round, so entries are looked up again around each event sent. An eventfd in the
 * same set lets wakeUp and interrupt end a wait from another thread.
 */
#include "ipc/epoll_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef Q_OS_LINUX
#error "the epoll event dispatcher is written for Linux"
#endif

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace merix::ipc {

namespace {
// Ready descriptors taken per wake-up; more wake the loop again at once.
constexpr int kEventsPerWake = 64;

// The index is shared by the notifier slots, the masks in Activate and the bits in Update; all
// three must keep the order read, write, exception.
int TypeIndex(QSocketNotifier::Type type) {
    switch (type) {
        case QSocketNotifier::Read:
            return 0;
        case QSocketNotifier::Write:
            return 1;
        case QSocketNotifier::Exception:
            break;
    }
    return 2;
}
}  // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent),
      epollFd_(::epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epollFd_ < 0 || wakeFd_ < 0) {
        qFatal("event dispatcher: no epoll set or eventfd: %s", strerror(errno));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    // The eventfd goes into the set directly and not into watched_; processEvents tells it from
    // the sockets by its number.
    event.data.fd = wakeFd_;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
}

EpollEventDispatcher::~EpollEventDispatcher() {
    ::close(wakeFd_);
    ::close(epollFd_);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    // An interrupt from before this call is forgotten; one made by a posted event's handler is
    // seen below and ends the round before it can block.
    interrupted_.store(false);
    emit awake();
    QCoreApplication::sendPostedEvents();
    if (interrupted_.load()) {
        return false;
    }
    const bool withTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool withNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    // As for epoll_wait and poll: 0 only looks, -1 waits without limit, and a positive value is
    // the time to the nearest timer.
    int timeout = 0;
    if (flags & QEventLoop::WaitForMoreEvents) {
        timeout = withTimers ? TimeoutMs(Clock::now()) : -1;
        if (timeout != 0) {
            emit aboutToBlock();
        }
    }

    epoll_event ready[kEventsPerWake];
    int count = 0;
    if (withNotifiers) {
        count = ::epoll_wait(epollFd_, ready, kEventsPerWake, timeout);
    } else {
        // The notifiers' descriptors would report ready again and again: only a wake-up counts.
        pollfd wake{wakeFd_, POLLIN, 0};
        count = ::poll(&wake, 1, timeout);
        if (count > 0) {
            // Written as epoll_wait would report it, so the loop below serves both ways of
            // waiting.
            ready[0].data.fd = wakeFd_;
            ready[0].events = EPOLLIN;
        }
    }
    if (count < 0) {
        count = 0;  // a signal: the caller's loop comes back
    }
    if (timeout != 0) {
        emit awake();
    }
    bool handled = false;
    for (int i = 0; i < count; ++i) {
        const int fd = ready[i].data.fd;
        if (fd == wakeFd_) {
            // Cleared before it is read: a wake-up sent meanwhile writes again.
            wakeUpSent_.store(false);
            uint64_t value = 0;
            // Reading sets the eventfd's counter back to 0; left unread it would stay ready and
            // end every later wait at once.
            [[maybe_unused]] const auto got = ::read(wakeFd_, &value, sizeof value);
            handled = true;
        } else {
            // The call stands left of the ||, so it runs even when `handled` is already true; the
            // same holds for FireTimers below.
            handled = Activate(fd, ready[i].events) || handled;
        }
    }
    if (withTimers) {
        handled = FireTimers() || handled;
    }
    return handled;
}

bool EpollEventDispatcher::Activate(int fd, uint32_t events) {
    // Read, write, exception: what each is told about. A peer that is gone or an error shows to
    // a reader and a writer alike (each finds out in its next call).
    const uint32_t wanted[3] = {EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP,
                                EPOLLOUT | EPOLLHUP | EPOLLERR, EPOLLPRI | EPOLLERR};
    bool sent = false;
    for (int type = 0; type < 3; ++type) {
        // epoll reports EPOLLHUP and EPOLLERR without being asked. A hang-up on a descriptor with
        // a reader and a writer therefore matches types 0 and 1, and both get an event.
        if (!(events & wanted[type])) {
            continue;
        }
        // An earlier event of this round may have taken a notifier away, or put one in.
        const auto it = watched_.constFind(fd);
        if (it == watched_.constEnd()) {
            return sent;
        }
        if (QSocketNotifier* notifier = it->notifiers[type]) {
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            sent = true;
        }
    }
    return sent;
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int fd = int(notifier->socket());
    // Notifiers of different types on one descriptor share this entry, since an epoll set holds a
    // descriptor only once.
    Watched& watched = watched_[fd];
    QSocketNotifier*& slot = watched.notifiers[TypeIndex(notifier->type())];
    if (slot && slot != notifier) {
        qWarning("event dispatcher: a second notifier of one type for socket %d replaces the first",
                 fd);
    }
    slot = notifier;
    Update(fd, watched);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int fd = int(notifier->socket());
    const auto it = watched_.find(fd);
    if (it == watched_.end()) {
        return;
    }
    QSocketNotifier*& slot = it->notifiers[TypeIndex(notifier->type())];
    // A notifier that was replaced finds its successor here and must leave that one registered.
    if (slot != notifier) {
        return;
    }
    // Cleared before Update, which works out the mask from the slots; a mask of 0 then means that
    // no notifier is left and the entry can go.
    slot = nullptr;
    Update(fd, *it);
    if (it->events == 0) {
        watched_.erase(it);
    }
}

// Brings the epoll set in line with the slots. `watched.events` is the mask asked for last and
// decides the operation: from 0 to EPOLLIN adds the descriptor, a writer joining the reader
// modifies it, and back to 0 removes it.
void EpollEventDispatcher::Update(int fd, Watched& watched) {
    const uint32_t events = (watched.notifiers[0] ? uint32_t(EPOLLIN) : 0u) |
                            (watched.notifiers[1] ? uint32_t(EPOLLOUT) : 0u) |
                            (watched.notifiers[2] ? uint32_t(EPOLLPRI) : 0u);
    if (events == watched.events) {
        return;
    }
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    int result = 0;
    if (events == 0) {
        // A descriptor closed already has left the set by itself.
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    } else if (watched.events == 0) {
        result = ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
        // The set still holds the descriptor although the record says it does not, so its mask is
        // changed instead.
        if (result != 0 && errno == EEXIST) {
            result = ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &event);
        }
    } else {
        result = ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &event);
        if (result != 0 && errno == ENOENT) {
            // The number was closed and given out again while its notifier stayed registered.
            result = ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
        }
    }
    if (result != 0) {
        qWarning("event dispatcher: cannot watch socket %d: %s", fd, strerror(errno));
    }
    watched.events = events;
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
    Timer timer;
    timer.id = timerId;
    timer.interval = std::max<qint64>(interval, 0);
    timer.type = timerType;
    timer.object = object;
    // The first event comes one full interval after registration; an interval of 0 is due in the
    // next round that fires timers.
    timer.due = Clock::now() + std::chrono::milliseconds(timer.interval);
    timers_.push_back(timer);
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
    return std::erase_if(timers_, [&](const Timer& timer) { return timer.id == timerId; }) > 0;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
    return std::erase_if(timers_, [&](const Timer& timer) { return timer.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(
    QObject* object) const {
    QList<TimerInfo> found;
    for (const Timer& timer : timers_) {
        if (timer.object == object) {
            found.append(TimerInfo(timer.id, int(timer.interval), timer.type));
        }
    }
    return found;
}

std::vector<EpollEventDispatcher::Timer>::iterator EpollEventDispatcher::TimerOf(int timerId) {
    return std::find_if(timers_.begin(), timers_.end(),
                        [&](const Timer& timer) { return timer.id == timerId; });
}

int EpollEventDispatcher::remainingTime(int timerId) {
    const auto it = TimerOf(timerId);
    if (it == timers_.end()) {
        return -1;
    }
    // Cut down to whole milliseconds, so 1.9 ms left gives 1; an overdue timer gives 0 and an
    // unknown id -1.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(it->due - Clock::now()).count();
    return int(std::max<qint64>(left, 0));
}

int EpollEventDispatcher::TimeoutMs(Clock::time_point now) const {
    std::optional<Clock::time_point> first;
    for (const Timer& timer : timers_) {
        // A timer whose handler is running is left out: if that handler runs a nested loop, the
        // timer cannot fire there, and counting it could keep the loop from ever blocking.
        if (!timer.firing && (!first || timer.due < *first)) {
            first = timer.due;
        }
    }
    if (!first) {
        return -1;
    }
    if (*first <= now) {
        return 0;
    }
    // Rounded up: a wait that ends before the timer is due would only wait again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - now).count();
    // The cap keeps the value within an int; a longer wait just ends early, with no timer due yet.
    return int(std::min<qint64>(left, 1 << 30));
}

bool EpollEventDispatcher::FireTimers() {
    const auto now = Clock::now();
    // Ids are collected, not iterators, because a handler may add or remove timers and so move the
    // elements. As the list is complete before the first event, a timer with interval 0 fires once
    // per round and cannot hold the loop here.
    std::vector<std::pair<Clock::time_point, int>> due;
    for (const Timer& timer : timers_) {
        if (!timer.firing && timer.due <= now) {
            due.emplace_back(timer.due, timer.id);
        }
    }
    // Earliest first; timers due at the same moment go by id.
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        // An earlier timer's event may have stopped this one (or started it afresh).
        auto it = TimerOf(id);
        if (it == timers_.end() || it->firing || it->due > now) {
            continue;
        }
        // The next time is counted from this one; a timer that fell behind starts from now.
        it->due += std::chrono::milliseconds(it->interval);
        // With an interval of 100 and a timer due at 1000, firing at 1030 sets the next time to
        // 1100, which keeps the rhythm; firing at 1250 finds 1100 already past and sets 1350.
        if (it->due < now) {
            it->due = now + std::chrono::milliseconds(it->interval);
        }
        // Keeps a nested processEvents in the handler from firing this timer again before the
        // handler returns.
        it->firing = true;
        QObject* object = it->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        // The handler may have stopped the timer or moved the vector's elements, so the old
        // iterator is not used again.
        if (it = TimerOf(id); it != timers_.end()) {
            it->firing = false;
        }
    }
    return !due.empty();
}

void EpollEventDispatcher::wakeUp() {
    // Only the first of several wake-ups writes; the others are covered by it until processEvents
    // clears the flag.
    if (!wakeUpSent_.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

void EpollEventDispatcher::interrupt() {
    // The flag stops a round that is still sending posted events, and the wake-up ends one that is
    // already waiting.
    interrupted_.store(true);
    wakeUp();
}

}  // namespace merix::ipc
