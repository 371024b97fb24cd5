// A complete write of the largest configuration through ferrum (every block and the end code,
// no two-second pause), alone and followed step by step as the window's progress bar follows it,
// beside one bare round trip of the same link.
#include <benchmark/benchmark.h>

#include <memory>

#include "../support/silent_window.h"
#include "ferrum_harness.h"
#include "link/link_plc_access.h"
#include "procedures/procedures.h"
#include "ui/remembering_display.h"

namespace merix {
namespace {

// Member order matters: procedures is declared last, so it is destroyed first, before the server,
// configuration, PLC access and window it was built from.
struct Bench {
    Bench() : server("[link PLC1]\ntype = 90\nmode = RUN\nmodules = 0\n") {}
    test::Ferrum server;
    ModuleConfig config;
    LinkPlcAccess plc;
    bench::SilentWindow window;
    std::unique_ptr<Procedures> procedures;

    bool connect() {
        if (!server.up())
            return false;
        // The one window object fills three roles of Procedures, since SilentWindow is display,
        // prompts and scheduler at once.
        procedures = std::make_unique<Procedures>(config, plc, window, window, window,
                                                  [](int id) { return std::to_string(id); });
        return procedures->startupConnect();
    }
};

// Takes every step of a write, as an observer that draws it would.
class StepFollower : public TransferObserver {
  public:
    void transferProgressed(const TransferSteps& steps) override {
        benchmark::DoNotOptimize(last = steps);
    }
    void transferEnded(const TransferOutcome&) override {}
    TransferSteps last;
};

void BM_CompleteWrite(benchmark::State& state) {
    Bench bench;
    if (!bench.connect()) {
        state.SkipWithError("no connection to ferrum");
        return;
    }
    StepFollower follower;
    if (state.range(0) != 0)
        bench.procedures->addTransferObserver(&follower);
    static_cast<PersistentConfig&>(bench.config) = bench::largestConfiguration();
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
    state.counters["blocks"] = double(planWriteBlocks(bench::largestConfiguration(), true).size());
}
BENCHMARK(BM_CompleteWrite)
    ->ArgName("followed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_BareRoundTrip(benchmark::State& state) {
    Bench bench;
    // Procedures serves only to connect here; the timed loop calls plc directly.
    if (!bench.connect()) {
        state.SkipWithError("no connection to ferrum");
        return;
    }
    std::array<uint8_t, 2> word{};
    // Built once outside the loop, so that an iteration times little more than the transfer.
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
