// Start-up from outside, round by round against a trivial program of the same libraries:
// - `merixcfg show --defaults` from spawn to exit, against a program that only loads merixcfg's
//   libraries and makes its application object (show_ratio);
// - ferrum from spawn to the first connection its endpoint accepts, against a Qt Core server
//   that only listens on a local socket (start_ratio): with --no-chooser, and without arguments
//   as the link starts it.
// Ratios: taskset -c N ./startup_bench (medians of the per-round ratios); STARTUP_BENCH_FERRUM
// names another ferrum program to start instead of this build's.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/median.h"
#include "ipc/endpoint.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `argv` with its output thrown away and `extraEnv` added to this environment.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    for (const std::string& e : extraEnv) {
        env.push_back(const_cast<char*>(e.c_str()));
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Seconds from spawn to a successful exit; nothing when it failed.
std::optional<double> RunToExit(const std::vector<std::string>& argv) {
    const auto begin = Clock::now();
    const pid_t pid = Spawn(argv);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

bool Accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// Seconds from spawn to the first connection `path` accepts; then the server is stopped.
std::optional<double> RunUntilListening(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& extraEnv,
                                        const std::string& path) {
    ::unlink(path.c_str());
    const auto begin = Clock::now();
    const pid_t pid = Spawn(argv, extraEnv);
    if (pid < 0) {
        return std::nullopt;
    }
    std::optional<double> seconds;
    while (Clock::now() - begin < std::chrono::seconds(10)) {
        if (Accepts(path)) {
            seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            break;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return std::nullopt;  // it ended without listening
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return seconds;
}

using merix::bench::Median;

// Rounds per comparison: a start-up varies by a tenth from one to the next on a shared machine,
// and the median of the rounds' ratios settles only over many.
constexpr int kRounds = 150;

template <class Measured, class Floor>
void Compare(benchmark::State& state, const char* ratioName, Measured measured, Floor floor) {
    std::vector<double> ratios;
    std::vector<double> ours;
    std::vector<double> floors;
    bool floorFirst = false;
    for (auto _ : state) {
        // Turn about, so that neither side always runs in the other's wake (its exit, its files).
        std::optional<double> a;
        std::optional<double> b;
        if (floorFirst) {
            b = floor();
            a = measured();
        } else {
            a = measured();
            b = floor();
        }
        floorFirst = !floorFirst;
        if (!a || !b) {
            state.SkipWithError("a program did not start or did not end well");
            return;
        }
        ratios.push_back(*a / *b);
        ours.push_back(*a * 1e3);
        floors.push_back(*b * 1e3);
        state.SetIterationTime(*a);
    }
    state.counters[ratioName] = Median(ratios);
    state.counters["ms"] = Median(ours);
    state.counters["floor_ms"] = Median(floors);
}

void BM_ShowOverTrivialProgram(benchmark::State& state) {
    Compare(
        state, "show_ratio",
        [] {
            return RunToExit({MERIXCFG_BINARY, "show", "--defaults"});
        },
        [] { return RunToExit({TRIVIAL_PROGRAM}); });
}
BENCHMARK(BM_ShowOverTrivialProgram)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

// `arguments` after the program: the link starts the server without any.
void FerrumStartOverTrivialServer(benchmark::State& state,
                                  const std::vector<std::string>& arguments) {
    const QString name = QString("startup-bench-%1").arg(::getpid());
    const auto ferrumPath = merix::ipc::ResolveEndpoint(name, nullptr);
    const auto trivialPath = merix::ipc::ResolveEndpoint(name + "-trivial", nullptr);
    if (!ferrumPath || !trivialPath) {
        state.SkipWithError("no endpoint folder");
        return;
    }
    const std::string ferrum = ferrumPath->toStdString();
    const char* other = std::getenv("STARTUP_BENCH_FERRUM");
    const std::string program = other && *other ? other : FERRUM_BINARY;
    const std::string trivial = trivialPath->toStdString();
    Compare(
        state, "start_ratio",
        [&] {
            std::vector<std::string> argv{program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            return RunUntilListening(argv, {"FERRUM_ENDPOINT=" + name.toStdString()}, ferrum);
        },
        [&] {
            return RunUntilListening({TRIVIAL_SERVER, trivial}, {}, trivial);
        });
    // This run's endpoint is nobody's any more: what its servers leave goes (the lock files, and
    // the sockets of a server stopped before it could remove them).
    for (const std::string& file :
         {trivial, ferrum, ferrum + ".lock", ferrum + ".ctl", ferrum + ".ctl.lock"}) {
        ::unlink(file.c_str());
    }
}
void BM_FerrumStartOverTrivialServer(benchmark::State& state) {
    FerrumStartOverTrivialServer(state, {"--no-chooser"});
}
BENCHMARK(BM_FerrumStartOverTrivialServer)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

// As the link starts it (its chooser search comes after the endpoint listens).
void BM_FerrumStartAsTheLinkStartsIt(benchmark::State& state) {
    FerrumStartOverTrivialServer(state, {});
}
BENCHMARK(BM_FerrumStartAsTheLinkStartsIt)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

}  // namespace
