// The four file operations on a full configuration (every block present, eight segments).
#include <benchmark/benchmark.h>

#include "config/config_binary.h"
#include "config/config_text.h"
#include "config_samples.h"

namespace merix {
namespace {

void BM_FormatConfigText(benchmark::State& state) {
    const ModuleConfig config = samples::fullConfiguration();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = formatConfigText(config);
        benchmark::DoNotOptimize(text.data());
        bytes = text.size();
    }
    // The configuration does not change, so the size from the last pass holds for each one, and
    // passes times size gives the total: 1000 passes over 500 bytes count as 500000.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FormatConfigText);

void BM_ParseConfigText(benchmark::State& state) {
    // Formatted once before the loop, so the timing covers parsing alone.
    const std::string saved = formatConfigText(samples::fullConfiguration());
    ModuleConfig config;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseConfigText(config, saved));
        // The parsed values are not read afterwards; the barrier makes the compiler treat the
        // writes into config as used, so they stay in the timed work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(saved.size()));
}
BENCHMARK(BM_ParseConfigText);

void BM_FormatConfigBinary(benchmark::State& state) {
    const ModuleConfig config = samples::fullConfiguration();
    for (auto _ : state) {
        ConfigBinary image = formatConfigBinary(config);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_FormatConfigBinary);

void BM_ParseConfigBinary(benchmark::State& state) {
    const ConfigBinary image = formatConfigBinary(samples::fullConfiguration());
    ModuleConfig config;
    // Set once before the timing starts, so the first parse already meets a target holding this
    // program's version.
    config.appVersion = kProgramVersion;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseConfigBinary(config, image));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParseConfigBinary);

}  // namespace
}  // namespace merix
