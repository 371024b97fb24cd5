// Millisecond time stamps.
#pragma once

#include <chrono>
#include <cstdint>

namespace merix::ipc {

// A point in time taken at construction on a monotonic clock.
class CVantorTime {
  public:
    CVantorTime() : at_(std::chrono::steady_clock::now()) {}
    explicit CVantorTime(std::chrono::steady_clock::time_point at) : at_(at) {}

    // a minus b in milliseconds.
    static int64_t Diff(const CVantorTime& a, const CVantorTime& b) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(a.at_ - b.at_).count();
    }
    std::chrono::steady_clock::time_point TimePoint() const { return at_; }

  private:
    std::chrono::steady_clock::time_point at_;
};

}  // namespace merix::ipc
