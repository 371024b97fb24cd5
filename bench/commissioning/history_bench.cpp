// Adding one entry to a full history (the newest 1000 writes and reads): as a single command does
// (reading and checking every line), as the window does after every transfer (one writer that
// remembers what it wrote), and the floor of both, replacing the file by the same bytes unread.
// Both in a temporary folder on the disk the user's state folder is on.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "commissioning/history.h"
#include "files/replace_file.h"

namespace merix::history {
namespace {

HistoryEntry typicalWrite(int n) {
    HistoryEntry e;
    e.time = "2026-12-19T00:41:07Z";
    e.link = "2";
    e.plcName = "Line A 一号线";
    e.series = "PA系列";
    e.slot = 1;
    e.startAddress = "3200";
    e.operation = "write";
    e.ok = true;
    for (int field = 0; field < 4; ++field)
        e.differences.push_back(
            {"IN:" + std::to_string(field) + " 计数器预设值", "1111", std::to_string(n + field)});
    return e;
}

class FullHistory {
  public:
    FullHistory() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("merix-history-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "history.jsonl";
        for (int n = 0; n < static_cast<int>(kHistoryLimit); ++n)
            bytes_ += toJsonLine(typicalWrite(n)) + '\n';
        files::replaceFile(path_, bytes_);
    }
    ~FullHistory() { std::filesystem::remove_all(folder_); }
    const std::filesystem::path& path() const { return path_; }
    const std::string& bytes() const { return bytes_; }

  private:
    std::filesystem::path folder_, path_;
    std::string bytes_;
};

void BM_AppendToFullHistory(benchmark::State& state) {
    const FullHistory history;
    const HistoryEntry entry = typicalWrite(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(appendHistory(history.path(), entry));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(history.bytes().size()));
}
BENCHMARK(BM_AppendToFullHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriterAddsToFullHistory(benchmark::State& state) {
    const FullHistory history;
    HistoryWriter writer(history.path());
    const HistoryEntry entry = typicalWrite(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.append(entry));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(history.bytes().size()));
}
BENCHMARK(BM_WriterAddsToFullHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceByTheSameBytes(benchmark::State& state) {
    const FullHistory history;
    for (auto _ : state)
        benchmark::DoNotOptimize(files::replaceFile(history.path(), history.bytes()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(history.bytes().size()));
}
BENCHMARK(BM_ReplaceByTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace merix::history
