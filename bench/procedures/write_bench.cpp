// A complete write of the largest configuration through ferrum (every block and the end code,
// no two-second pause), beside one bare round trip of the same link.
#include <benchmark/benchmark.h>

#include <memory>

#include "ferrum_harness.h"
#include "procedures/link_plc_access.h"
#include "procedures/procedures.h"
#include "procedures/remembering_display.h"

namespace merix {
namespace {

// Shows nothing, never waits and has no clock; the run-mode choice is off-line.
class SilentWindow : public RememberingDisplay, public Prompts, public Scheduler {
  public:
    void messageBox(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    RunMode chooseRunMode() override { return RunMode::offline; }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return {}; }
    void pause(int) override {}
    void startStatusTimer(int) override {}
    void stopStatusTimer() override {}
    void postStartupConnect() override {}
};

// Both channels multi-segment pulse outputs, every counter in use, the PLC in RUN: all thirteen
// image blocks including the end code.
ModuleConfig largestConfiguration() {
    ModuleConfig c;
    c.inputMode = {1, 1, 1, 1};
    c.countMode = {1, 1, 1, 1};
    c.outputMode = {1, 0, 1, 0};
    c.pulseMode[0].runMode = 2;
    c.pulseMode[1].runMode = 2;
    c.pulseMode[0].segCount = 7;
    c.pulseMode[1].segCount = 7;
    return c;
}

struct Bench {
    Bench() : server("[link PLC1]\ntype = 90\nmode = RUN\nmodules = 0\n") {}
    test::Ferrum server;
    ModuleConfig config;
    LinkPlcAccess plc;
    SilentWindow window;
    std::unique_ptr<Procedures> procedures;

    bool connect() {
        if (!server.up())
            return false;
        procedures = std::make_unique<Procedures>(config, plc, window, window, window,
                                                  [](int id) { return std::to_string(id); });
        return procedures->startupConnect();
    }
};

void BM_CompleteWrite(benchmark::State& state) {
    Bench bench;
    if (!bench.connect()) {
        state.SkipWithError("no connection to ferrum");
        return;
    }
    static_cast<PersistentConfig&>(bench.config) = largestConfiguration();
    const std::size_t before = bench.server.trace().size();
    if (!bench.procedures->writeModule()) {
        state.SkipWithError("write failed");
        return;
    }
    // One traced item per transfer; the poll's own reads do not count.
    const std::size_t roundTrips = bench.server.traceSince(before, "read").size() +
                                   bench.server.traceSince(before, "write").size();
    for (auto _ : state) {
        if (!bench.procedures->writeModule())
            state.SkipWithError("write failed");
    }
    state.counters["round_trips"] = double(roundTrips);
    state.counters["blocks"] = double(planWriteBlocks(largestConfiguration(), true).size());
}
BENCHMARK(BM_CompleteWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareRoundTrip(benchmark::State& state) {
    Bench bench;
    if (!bench.connect()) {
        state.SkipWithError("no connection to ferrum");
        return;
    }
    std::array<uint8_t, 2> word{};
    const MemoryBlock item{area::kRegister, 1664, 1, word};
    for (auto _ : state) {
        if (bench.plc.transfer(false, std::span(&item, 1), transfer_flag::kNone) != 0) {
            state.SkipWithError("transfer failed");
        }
    }
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace merix
