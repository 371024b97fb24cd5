// Encoding every block of a full configuration, and decoding a whole image back.
#include <benchmark/benchmark.h>

#include "transfer/module_image.h"

namespace {

// Both channels pulse outputs in multi-segment mode, every input a counter: the largest write.
merix::ModuleConfig fullConfig() {
    merix::ModuleConfig cfg;
    cfg.inputMode = {1, 1, 2, 1};
    cfg.outputMode = {1, 2, 1, 3};
    cfg.activeEdge = {2, 1, 0, 0};
    cfg.countRate = {0, 1};
    cfg.filterTime = {10, 5, 99, 0};
    cfg.countMode = {1, 1, 1, 1};
    cfg.matchHoldTime = {250, 9999, 1, 42};
    cfg.presetValue = {0x1234, 0x80000120, 0x8388607, 0x5};
    for (int ch = 0; ch < 2; ++ch) {
        cfg.pulseMode[ch] = {2, 1, 1, 7};
        for (int i = 0; i < 8; ++i) {
            // The index starts at 0, so positions run from 100000 to 800000 and speeds from 5000
            // to 40000, each stored as BCD.
            cfg.segPosition[ch][i] = merix::toBcd(100000u * (i + 1));
            cfg.segSpeed[ch][i] = merix::toBcd(5000u * (i + 1));
        }
    }
    return cfg;
}

void BM_PlanWriteBlocksFull(benchmark::State& state) {
    const merix::ModuleConfig cfg = fullConfig();
    for (auto _ : state) {
        auto plan = merix::planWriteBlocks(cfg, true);
        // Keeps the compiler from dropping the plan as an unused result.
        benchmark::DoNotOptimize(plan.data());
    }
}
BENCHMARK(BM_PlanWriteBlocksFull);

void BM_DecodeImage(benchmark::State& state) {
    merix::ModuleImage image;
    // The image is assembled from the same blocks a write would send, before timing starts, so
    // only decoding is measured.
    for (const merix::WriteBlock& block : merix::planWriteBlocks(fullConfig(), true)) {
        image.put(block.offset, block.words);
    }
    const auto bytes = image.toBytes();
    merix::ModuleConfig cfg;
    for (auto _ : state) {
        // Building the ModuleImage from bytes is part of the timed work. cfg is reused, so every
        // pass after the first decodes into a record that is already filled.
        merix::decodeImage(merix::ModuleImage(bytes), cfg);
        benchmark::DoNotOptimize(cfg.segSpeed);
    }
}
BENCHMARK(BM_DecodeImage);

}  // namespace
