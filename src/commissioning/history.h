// The history of writes and reads, kept per user in one JSON Lines file (one object a line):
// $XDG_STATE_HOME/z4-merix/history.jsonl, ~/.local/state/z4-merix/history.jsonl when that is
// unset. The file keeps the newest kHistoryLimit entries (at most kHistoryByteLimit bytes) and
// is replaced whole on every addition
// (files::replaceFile), under a lock file beside it, so that the program and several merixcfg
// processes adding at once lose no entry and a crash leaves the old file or the new one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ioassign/field_texts.h"

namespace merix::history {

// The newest entries kept; an addition beyond it drops the oldest. The bytes are bounded too,
// since every addition rewrites the whole file: the newest entries within kHistoryByteLimit stay
// (the newest always).
inline constexpr std::size_t kHistoryLimit = 1000;
inline constexpr std::size_t kHistoryByteLimit = 1 << 20;

struct HistoryEntry {
    std::string time;          // UTC, "2026-12-19T00:41:07Z"
    std::string link;          // the server's link number when one was named, else empty
    std::string plcName;       // the connection's name ("Line A")
    std::string series;        // the PLC series text ("PA系列")
    int slot = -1;             // -1: none
    std::string startAddress;  // as the main window shows it: octal digits ("3200")
    std::string operation;     // "write" or "read"
    bool ok = false;
    std::string failure;  // the status text it stopped with (the failed block), when not ok
    // A write: the fields whose values it sent differ from the PLC's earlier copy (false when
    // that copy was not known); a read: the fields it changed in the record. As the user reads
    // them: caption, value before, value after.
    bool differencesKnown = true;
    std::vector<io::ShownDifference> differences;
    bool operator==(const HistoryEntry&) const = default;
};

// The history file for a user: `environment` looks up a variable (none: unset).
std::filesystem::path historyPath(
    const std::function<std::optional<std::string>(const char*)>& environment);
// ... from this process's environment.
std::filesystem::path historyPath();

// One entry as one line of JSON (no line break), and back; nothing for a line that is no entry.
std::string toJsonLine(const HistoryEntry& entry);
std::optional<HistoryEntry> parseJsonLine(std::string_view line);

struct HistoryFile {
    std::vector<HistoryEntry> entries;  // oldest first
    std::size_t unreadable = 0;         // lines that were no entry (skipped)
    bool found = false;                 // the file exists
};

// Reads the history; a missing file is an empty history. Fails (nothing) only when the file
// exists and cannot be read, with the reason.
std::optional<HistoryFile> readHistory(const std::filesystem::path& path,
                                       std::string* reason = nullptr);

// Adds `entry` as the newest, keeping the newest `limit` entries within `byteLimit` bytes, and
// creates the folder when missing. Unreadable lines are dropped on the way. False with the reason
// when the file could not be replaced (the old one is then unchanged).
bool appendHistory(const std::filesystem::path& path, const HistoryEntry& entry,
                   std::size_t limit = kHistoryLimit, std::string* reason = nullptr,
                   std::size_t byteLimit = kHistoryByteLimit);

// The same additions, one after another, by a writer that remembers the lines it last wrote and
// which file that made: while no one else replaced the file, the next addition writes from what
// it remembers instead of reading and checking every line again (the window adds after every
// transfer; the file holds up to kHistoryLimit entries). A file someone else replaced, removed or
// edited is read as appendHistory reads it. One thread at a time uses a writer; other writers, in
// this process or another, are seen through the file.
class HistoryWriter {
  public:
    explicit HistoryWriter(std::filesystem::path path, std::size_t limit = kHistoryLimit,
                           std::size_t byteLimit = kHistoryByteLimit)
        : path_(std::move(path)), limit_(limit), byteLimit_(byteLimit) {}

    const std::filesystem::path& path() const { return path_; }
    // As appendHistory.
    bool append(const HistoryEntry& entry, std::string* reason = nullptr);

  private:
    // What tells one file at the path from another: the system's identity of the file, its size
    // and its times of change.
    struct FileStamp {
        unsigned long long device = 0, inode = 0, size = 0;
        long long modified = 0, changed = 0;  // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    // The file at `path` now; nothing when it cannot be told (no file, or a system without file
    // identities, where every addition reads the file).
    static std::optional<FileStamp> stampOf(const std::filesystem::path& path);

    std::filesystem::path path_;
    std::size_t limit_, byteLimit_;
    std::vector<std::string> lines_;    // the entries last written, oldest first
    std::optional<FileStamp> written_;  // the file they went to, while known
};

// The history as the user reads it, for `merixcfg history` and the window's list: the heading
// (时间, 连接, PLC名称, 槽, 起始地址, 操作, 结果), one row per entry, and the lines of the fields
// an entry changed ("IN:0 计数器预设值 0 → 2468", or that the earlier copy was not known).
std::vector<std::string> historyHeading(const io::FieldTextSource& texts);
std::vector<std::string> historyRow(const HistoryEntry& entry, const io::FieldTextSource& texts);
std::vector<std::string> historyChanges(const HistoryEntry& entry,
                                        const io::FieldTextSource& texts);

// The current time as HistoryEntry::time writes it.
std::string utcNow();

}  // namespace merix::history
