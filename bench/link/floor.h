// The floors the exchange is measured against: plain POSIX sockets in C style, no Qt. A blocking
// ping-pong server, a single-threaded epoll server, and a blocking client of whole frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace merix::bench {

// One exchange: the client sends `request` bytes, the server answers `reply` bytes.
struct RoundTrip {
    size_t request = 0;
    size_t reply = 0;
};

bool WriteAll(int fd, const uint8_t* data, size_t size);
bool ReadExactly(int fd, uint8_t* data, size_t size);
// Reads one length-prefixed frame (prefix included) into `frame`.
bool ReadFrame(int fd, std::vector<uint8_t>& frame);

// A connected AF_UNIX stream socket to `path`, or -1.
int ConnectUnix(const std::string& path);

// Blocking server on one end of a socket pair: for each round trip in turn (cycling), reads
// its request bytes and writes its reply bytes. The other end is the client's. The server runs
// in a process of its own, as ferrum does (a switch between processes costs more than one
// between threads), or on a thread of this one.
class PingPongServer {
  public:
    enum class Where { OwnProcess, Thread };
    explicit PingPongServer(std::vector<RoundTrip> trips, Where where = Where::OwnProcess);
    ~PingPongServer();
    int clientFd() const { return clientFd_; }

  private:
    void Serve();
    std::vector<RoundTrip> trips_;
    std::vector<uint8_t> buffer_;
    int serverFd_ = -1;
    int clientFd_ = -1;
    long child_ = -1;
    std::thread thread_;
};

// Single-threaded epoll server on a named socket, in a thread of this process: answers every
// length-prefixed frame with `reply`, as a server that does no work would. Counts the CPU time
// of its thread.
class EpollServer {
  public:
    EpollServer(std::string path, std::vector<uint8_t> reply);
    ~EpollServer();
    bool listening() const { return listenFd_ >= 0; }
    const std::string& path() const { return path_; }
    // CPU time of the serving thread so far, in microseconds.
    double cpuMicros() const;

  private:
    void Run();
    std::string path_;
    std::vector<uint8_t> reply_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<long> tid_{0};
    std::thread thread_;
};

// CPU time (user + system) of process `pid` (or of thread `tid` of this process) so far, in
// microseconds, from the kernel's nanosecond counts where it offers them.
double ProcessCpuMicros(long pid);
double ThreadCpuMicros(long tid);

}  // namespace merix::bench
