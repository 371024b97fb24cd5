/*
 * Supplies the socket helpers, two minimal servers and CPU clocks that set a lower bound on the
 * cost of an exchange. The ping-pong server works by byte counts agreed beforehand and blocks on
 * one peer, while the epoll server finds frame borders from a length prefix and serves many
 * clients from one thread. Both set everything up in the constructor before their thread or
 * process starts, and both destructors first make the serving loop end, then wait for it, and only
 * then close the descriptors it uses.
 */
#include "floor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace merix::bench {

// A stream socket may take only part of the data, so this repeats with the rest: if 60 of 100
// bytes go out, data moves on by 60 and 40 remain.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadExactly(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the stream, so a message cut off midway counts as a failure
        // too.
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadFrame(int fd, std::vector<uint8_t>& frame) {
    frame.resize(4);
    if (!ReadExactly(fd, frame.data(), 4))
        return false;
    // The prefix is little-endian and counts only the bytes after itself: 2C 01 00 00 gives 300,
    // so the whole frame takes 304. Widening before the shift keeps a top byte of 128 or more out
    // of the sign bit.
    const uint32_t length = uint32_t(frame[0]) | uint32_t(frame[1]) << 8 |
                            uint32_t(frame[2]) << 16 | uint32_t(frame[3]) << 24;
    frame.resize(4 + size_t(length));
    return ReadExactly(fd, frame.data() + 4, length);
}

int ConnectUnix(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills the whole array is refused as well, because the terminating zero, left by
    // the zeroed address, needs one byte.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

PingPongServer::PingPongServer(std::vector<RoundTrip> trips, Where where)
    : trips_(std::move(trips)) {
    size_t largest = 0;
    for (const RoundTrip& trip : trips_)
        largest = std::max({largest, trip.request, trip.reply});
    // One buffer serves both directions, so it must hold the largest request or reply of the list.
    buffer_.assign(largest, 'r');
    int fds[2];
    // An empty list must stop here, since Serve divides by its size; clientFd() then stays -1.
    if (trips_.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    serverFd_ = fds[0];
    clientFd_ = fds[1];
    if (where == Where::Thread) {
        thread_ = std::thread([this] { Serve(); });
        return;
    }
    // The child only reads and writes what was set up before the fork, then ends.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(clientFd_);
        Serve();
        ::_exit(0);
    }
    child_ = child;
}

void PingPongServer::Serve() {
    // The client has to follow the same list in the same order. With three trips the index runs 0,
    // 1, 2, 0, and a client out of step could leave both sides waiting for bytes.
    for (size_t i = 0;; i = (i + 1) % trips_.size()) {
        if (!ReadExactly(serverFd_, buffer_.data(), trips_[i].request) ||
            !WriteAll(serverFd_, buffer_.data(), trips_[i].reply)) {
            return;
        }
    }
}

PingPongServer::~PingPongServer() {
    // Shutting down, not yet closing, gives the blocked read in Serve an end of stream; without it
    // the join or waitpid below would not return.
    if (clientFd_ >= 0)
        ::shutdown(clientFd_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    if (child_ > 0)
        ::waitpid(pid_t(child_), nullptr, 0);
    if (clientFd_ >= 0)
        ::close(clientFd_);
    if (serverFd_ >= 0)
        ::close(serverFd_);
}

EpollServer::EpollServer(std::string path, std::vector<uint8_t> reply)
    : path_(std::move(path)), reply_(std::move(reply)) {
    ::unlink(path_.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path_.c_str(), path_.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0) {
        ::close(fd);
        return;
    }
    // Set only once listen has succeeded, which is what listening() reports, and before the thread
    // starts, because Run reads it.
    listenFd_ = fd;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

EpollServer::~EpollServer() {
    if (wakeFd_ >= 0) {
        // An eventfd takes an eight-byte number; adding one makes it readable and wakes the
        // epoll_wait that has no timeout.
        const uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void EpollServer::Run() {
    // Another thread reads this id to look up the CPU time, hence the atomic.
    tid_ = long(::gettid());
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listenFd_;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listenFd_, &event);
    event.data.fd = wakeFd_;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, wakeFd_, &event);
    // What each client sent that is not a whole frame yet.
    std::unordered_map<int, std::vector<uint8_t>> pending;
    std::vector<uint8_t> chunk(65536);
    epoll_event ready[64];
    for (bool running = true; running;) {
        const int n = ::epoll_wait(epoll, ready, 64, -1);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == wakeFd_) {
                running = false;
            } else if (fd == listenFd_) {
                // One readiness event can stand for several waiting clients, so accept until none
                // is left.
                for (int client; (client = ::accept4(listenFd_, nullptr, nullptr,
                                                     SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                    event.data.fd = client;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client, &event);
                    // The empty entry also records the descriptor, so a client that never sends is
                    // still closed when the loop ends.
                    pending[client];
                }
            } else {
                // One read per event is enough: epoll is level-triggered here and reports the
                // descriptor again while bytes remain.
                const ssize_t got = ::read(fd, chunk.data(), chunk.size());
                if (got <= 0) {
                    if (got == 0 || errno != EAGAIN) {
                        ::close(fd);
                        pending.erase(fd);
                    }
                    continue;
                }
                std::vector<uint8_t>& buffer = pending[fd];
                buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + got);
                size_t used = 0;
                // A read can end anywhere in a frame. With 30 bytes buffered and frames of 4 + 8,
                // used goes to 12 and 24, two replies are sent, and the last 6 bytes wait for
                // more.
                while (buffer.size() - used >= 4) {
                    const uint8_t* p = buffer.data() + used;
                    const size_t length =
                        size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24;
                    if (buffer.size() - used < 4 + length)
                        break;
                    used += 4 + length;
                    WriteAll(fd, reply_.data(), reply_.size());
                }
                buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
            }
        }
    }
    for (auto& [fd, buffer] : pending)
        ::close(fd);
    ::close(epoll);
}

double EpollServer::cpuMicros() const {
    return ThreadCpuMicros(tid_);
}

namespace {
double StatCpuMicros(const std::string& path) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping the parenthesis and the space after it makes the first word field 3, the state
    // letter.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Counting from 3 matches the numbering of the proc stat fields, where 14 is user time and 15
    // system time.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    }
    // At 100 ticks a second, 7 ticks become 70000 microseconds.
    return ticks * 1e6 / double(::sysconf(_SC_CLK_TCK));
}
}  // namespace

double ProcessCpuMicros(long pid) {
    // The process's CPU clock counts in nanoseconds; the tick count is the fallback.
    clockid_t clock{};
    timespec now{};
    if (::clock_getcpuclockid(pid_t(pid), &clock) == 0 && ::clock_gettime(clock, &now) == 0)
        return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    return StatCpuMicros("/proc/" + std::to_string(pid) + "/stat");
}

double ThreadCpuMicros(long tid) {
    // The scheduler's run time of the thread, in nanoseconds; the tick count is the fallback.
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double nanoseconds = 0;
    // Only the first number, the time spent running, is taken; a file that cannot be read leads to
    // the fallback.
    if (schedstat >> nanoseconds)
        return nanoseconds / 1e3;
    return StatCpuMicros("/proc/self/task/" + std::to_string(tid) + "/stat");
}

}  // namespace merix::bench
