/*
 * Measures the age of the process in milliseconds. On Linux it subtracts the start time the kernel
 * recorded from the boot-time clock. Elsewhere, or when a step of that fails, it counts from a
 * steady clock sampled when the statics here are initialised.
 */
#include "mainwindow/process_clock.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <time.h>
#include <unistd.h>
#endif

namespace merix {

namespace {

const auto loadTime = std::chrono::steady_clock::now();

#if defined(__linux__)
// Field 22 of /proc/self/stat: the start time in clock ticks after boot.
std::optional<int64_t> startTicksAfterBoot() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    const auto close = line.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos)
        return std::nullopt;
    // Skipping ") " puts the stream at field 3. The loop then discards fields 3 to 21, which
    // leaves the start time next.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    int64_t ticks = 0;
    if (!(fields >> ticks))
        return std::nullopt;
    return ticks;
}
#endif

}  // namespace

int64_t millisecondsSinceProcessStart() {
#if defined(__linux__)
    timespec now{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (const auto ticks = startTicksAfterBoot();
        ticks && ticksPerSecond > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        const int64_t nowMs = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        // At 100 ticks per second, 1234 ticks become 12340 ms. Multiplying before dividing keeps
        // the part below a second.
        return nowMs - *ticks * 1000 / ticksPerSecond;
    }
#endif
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 loadTime)
        .count();
}

}  // namespace merix
