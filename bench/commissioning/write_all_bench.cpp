// `merixcfg plc write-all` of one configuration to sixteen links of a private ferrum, each
// verified by reading back: with --jobs 16 (all at once) and --jobs 1 (one after another). The
// links answer after a latency (Arg 2, in ms), as a real cable does; the ratio of the two times
// is what parallelism buys. Every write and read also goes to the history, each addition flushed
// to the disk under one lock: Arg 3 = 1 keeps that history in memory (/dev/shm) to show the
// transfers alone.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "config/config_file.h"
#include "config_samples.h"
#include "ferrum_harness.h"

namespace merix {
namespace {

constexpr int kLinks = 16;

std::string links(int latencyMs) {
    std::string config;
    for (int n = 1; n <= kLinks; ++n) {
        config += "[link Press " + std::to_string(n) +
                  "]\ntype = 90\nmode = STOP\nlatency = " + std::to_string(latencyMs) + "\n";
    }
    return config;
}

void BM_WriteAllSixteenLinks(benchmark::State& state) {
    const int jobs = int(state.range(0));
    test::Ferrum server(test::FerrumOptions{links(int(state.range(1))), {}, false});
    QTemporaryDir dir;
    QTemporaryDir memory(QStringLiteral("/dev/shm/write-all-bench-XXXXXX"));
    if (state.range(2) && !memory.isValid()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName((state.range(2) ? memory : dir).filePath("state")));
    const std::string file = dir.filePath("press.txt").toStdString();
    if (!server.up() || !saveConfigFile(samples::fullConfiguration(), file)) {
        state.SkipWithError("no ferrum or no file");
        return;
    }
    QFile plan(dir.filePath("plan.txt"));
    plan.open(QIODevice::WriteOnly);
    for (int n = 1; n <= kLinks; ++n)
        plan.write((std::to_string(n) + " 0 press.txt\n").c_str());
    plan.close();
    for (auto _ : state) {
        QProcess run;
        run.start(MERIX_MERIXCFG_PATH,
                  {"plc", "write-all", plan.fileName(), "--jobs", QString::number(jobs)});
        if (!run.waitForFinished(300000) || run.exitCode() != 0) {
            state.SkipWithError(run.readAllStandardError().toStdString().c_str());
            break;
        }
    }
    state.counters["links"] = kLinks;
    qunsetenv("XDG_STATE_HOME");
}
// {jobs, latency ms, history in memory}
BENCHMARK(BM_WriteAllSixteenLinks)
    ->Args({16, 0, 0})
    ->Args({1, 0, 0})
    ->Args({16, 5, 0})
    ->Args({1, 5, 0})
    ->Args({16, 5, 1})
    ->Args({1, 5, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
}  // namespace merix
