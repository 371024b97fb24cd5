/*
 * Turns history entries into lines of JSON, keeps them in a per-user file and turns them back into
 * entries and display text. An addition takes the lock, gets the old lines from the file or from
 * the writer's memory, appends the new one, trims from the oldest end and replaces the whole file.
 * lines_ and written_ belong together: the remembered lines count just while the file's stamp
 * equals the one taken after the last replacement. Reading takes no lock, because a replacement
 * leaves either the old or the new content at the path.
 */
#include "commissioning/history.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "files/replace_file.h"
#include "resources/message_ids.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace merix::history {

namespace {

using nlohmann::json;

// Holds an exclusive lock on PATH.lock while it lives, so that additions by several processes
// follow each other (read, add, replace) instead of losing one another's entries.
class FileLock {
  public:
    // The lock sits on a separate file because a flock belongs to the opened file, not to its
    // name: once the history file is replaced, later openers would lock a different file. Each
    // FileLock opens the lock file itself, so two writers in one process exclude each other too.
    // O_CLOEXEC keeps a started program from inheriting the descriptor and holding the lock on.
    explicit FileLock(const std::filesystem::path& path) {
#ifndef _WIN32
        const std::string lockPath = path.string() + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
#else
        (void)path;  // one writer at a time is the rule there until the platform layer has locks
#endif
    }
    // The lock file itself stays on disk. Deleting it would let a waiting process lock the removed
    // file while a newcomer locks a fresh one.
    ~FileLock() {
#ifndef _WIN32
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
#endif
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

// A missing key and a value of another type both give an empty string; get on a non-string would
// throw, so the type is tested first.
std::string stringOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// A variable set to an empty string counts as unset. With HOME=/home/u alone the result is
// /home/u/.local/state/z4-merix/history.jsonl; with neither variable it is relative to the current
// directory.
std::filesystem::path historyPath(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    std::filesystem::path state;
    if (std::optional<std::string> xdg = environment("XDG_STATE_HOME"); xdg && !xdg->empty())
        state = *xdg;
    else if (std::optional<std::string> home = environment("HOME"); home && !home->empty())
        state = std::filesystem::path(*home) / ".local" / "state";
    else
        state = std::filesystem::path(".local") / "state";
    return state / "z4-merix" / "history.jsonl";
}

std::filesystem::path historyPath() {
    return historyPath([](const char* name) -> std::optional<std::string> {
        // The value is copied at once, since the pointer from getenv may go stale when the
        // environment changes.
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    });
}

std::string toJsonLine(const HistoryEntry& entry) {
    json differences = json::array();
    // The inner braces hold pairs that start with a string, which the JSON library turns into an
    // object with three keys.
    for (const io::ShownDifference& d : entry.differences)
        differences.push_back({{"caption", d.caption}, {"before", d.valueA}, {"after", d.valueB}});
    // parseJsonLine looks these keys up by the same names, so a renamed key makes the field of
    // older lines fall back to its default. Line breaks inside values are escaped by dump, which
    // keeps an entry on one line.
    const json object{{"time", entry.time},           {"link", entry.link},
                      {"plc", entry.plcName},         {"series", entry.series},
                      {"slot", entry.slot},           {"startAddress", entry.startAddress},
                      {"operation", entry.operation}, {"ok", entry.ok},
                      {"failure", entry.failure},     {"differencesKnown", entry.differencesKnown},
                      {"differences", differences}};
    // Invalid UTF-8 (a name cut by the PLC) is replaced, not thrown at the caller.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<HistoryEntry> parseJsonLine(std::string_view line) {
    // With exceptions off, malformed text gives a discarded value, which fails the is_object test
    // below.
    const json object = json::parse(line, nullptr, false);
    // Just the presence of these two keys is required, not their type:
    // {"time":5,"operation":"read"} is an entry with an empty time. Other fields keep the defaults
    // of HistoryEntry when missing or of another type, such as slot -1 or ok false.
    if (!object.is_object() || !object.contains("time") || !object.contains("operation"))
        return std::nullopt;
    HistoryEntry entry;
    entry.time = stringOf(object, "time");
    entry.link = stringOf(object, "link");
    entry.plcName = stringOf(object, "plc");
    entry.series = stringOf(object, "series");
    if (const auto slot = object.find("slot"); slot != object.end() && slot->is_number_integer())
        entry.slot = slot->get<int>();
    entry.startAddress = stringOf(object, "startAddress");
    entry.operation = stringOf(object, "operation");
    if (const auto ok = object.find("ok"); ok != object.end() && ok->is_boolean())
        entry.ok = ok->get<bool>();
    entry.failure = stringOf(object, "failure");
    if (const auto known = object.find("differencesKnown");
        known != object.end() && known->is_boolean())
        entry.differencesKnown = known->get<bool>();
    if (const auto list = object.find("differences"); list != object.end() && list->is_array()) {
        for (const json& d : *list) {
            if (d.is_object())
                entry.differences.push_back(
                    {stringOf(d, "caption"), stringOf(d, "before"), stringOf(d, "after")});
        }
    }
    return entry;
}

std::optional<HistoryFile> readHistory(const std::filesystem::path& path, std::string* reason) {
    HistoryFile history;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return history;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (reason)
            *reason = "cannot be read";
        return std::nullopt;
    }
    history.found = true;
    // A last line without a line break is still delivered by getline, so it counts as well.
    for (std::string line; std::getline(in, line);) {
        // Binary mode leaves the carriage return of a CRLF file in place. It goes before the empty
        // test, so that a blank CRLF line is skipped and not counted as unreadable.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (std::optional<HistoryEntry> entry = parseJsonLine(line))
            history.entries.push_back(*std::move(entry));
        else
            ++history.unreadable;
    }
    return history;
}

// The temporary writer remembers nothing, so this reads the file on each call.
bool appendHistory(const std::filesystem::path& path, const HistoryEntry& entry, std::size_t limit,
                   std::string* reason, std::size_t byteLimit) {
    return HistoryWriter(path, limit, byteLimit).append(entry, reason);
}

std::optional<HistoryWriter::FileStamp> HistoryWriter::stampOf(const std::filesystem::path& path) {
#ifndef _WIN32
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Seconds are widened before the multiplication, so a narrower time_t cannot overflow: 2 s and
    // 5 ns give 2000000005.
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    // A replacement normally shows as another inode. The change time also catches an edit in place
    // that kept the size and set the modification time back.
    return FileStamp{info.st_dev, info.st_ino, static_cast<unsigned long long>(info.st_size),
                     nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
#else
    (void)path;
    return std::nullopt;
#endif
}

bool HistoryWriter::append(const HistoryEntry& entry, std::string* reason) {
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    if (error) {
        if (reason)
            *reason = error.message();
        return false;
    }
    // Taken before the stamp is compared: a writer replacing the file between the comparison and
    // our own replacement would lose its entry.
    const FileLock lock(path_);
    // The entries already there are kept as they were written, byte for byte.
    if (!written_ || stampOf(path_) != written_) {
        // An empty written_ leads here by its own test, because two empty stamps would compare
        // equal and let stale lines_ through. Both members are cleared before the read, so that a
        // failure below leaves no stamp vouching for lines that are gone.
        written_.reset();
        lines_.clear();
        if (std::filesystem::exists(path_, error)) {
            std::ifstream in(path_, std::ios::binary);
            if (!in) {
                if (reason)
                    *reason = "cannot be read";
                return false;
            }
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // The parse is just a check and the original text is stored, so keys that
                // parseJsonLine does not know survive. Blank lines fail it and drop out.
                if (parseJsonLine(line))
                    lines_.push_back(std::move(line));
            }
        }
    }
    lines_.push_back(toJsonLine(entry));
    // From the newest back, as many as the bounds allow (the newest always).
    std::size_t first = lines_.size() - 1, size = lines_.back().size() + 1;
    // With limit_ 3 and four lines, first goes from 3 to 1 and the oldest line falls away. The +1
    // counts the line break. The walk stops at the first line that does not fit, even if an older
    // one is shorter, so what stays is an unbroken run of the newest.
    while (first > 0 && lines_.size() - first < limit_ &&
           size + lines_[first - 1].size() + 1 <= byteLimit_) {
        --first;
        size += lines_[first].size() + 1;
    }
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(first));
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines_) {
        bytes += line;
        bytes += '\n';
    }
    // On failure lines_ already holds an entry that the file lacks, and may have lost old ones to
    // trimming; clearing written_ makes the next addition discard it.
    if (!files::replaceFile(path_, bytes, reason)) {
        written_.reset();  // the file holds what it held: read it next time
        return false;
    }
    // Taken while the lock is still held, so the stamp describes the file just written and not a
    // later writer's.
    written_ = stampOf(path_);
    return true;
}

// The order of the cells must match historyRow, which fills the same seven columns.
std::vector<std::string> historyHeading(const io::FieldTextSource& texts) {
    return {texts.message(msg::kHistoryTime),         texts.message(msg::kHistoryLink),
            texts.message(msg::kHistoryPlcName),      texts.message(msg::kHistorySlot),
            texts.message(msg::kHistoryStartAddress), texts.message(msg::kHistoryOperation),
            texts.message(msg::kHistoryResult)};
}

// Slot 0 is a real slot, so just negative values show as a dash. A start address "3200" becomes
// "R3200", and an operation other than "write" is shown as a read.
std::vector<std::string> historyRow(const HistoryEntry& e, const io::FieldTextSource& texts) {
    const auto orDash = [](const std::string& text) { return text.empty() ? "-" : text; };
    return {e.time,
            orDash(e.link),
            orDash(e.plcName),
            e.slot >= 0 ? std::to_string(e.slot) : "-",
            e.startAddress.empty() ? "-" : "R" + e.startAddress,
            texts.message(e.operation == "write" ? msg::kHistoryWrite : msg::kHistoryRead),
            e.ok ? texts.message(msg::kHistoryDone)
                 : io::withValues(texts.message(msg::kHistoryFailed), {e.failure})};
}

// An empty result means that the earlier values were known and no field differed; an unknown
// earlier copy gives a line of its own.
std::vector<std::string> historyChanges(const HistoryEntry& e, const io::FieldTextSource& texts) {
    std::vector<std::string> lines;
    if (!e.differencesKnown)
        lines.push_back(texts.message(msg::kEarlierCopyUnknown));
    for (const io::ShownDifference& d : e.differences)
        lines.push_back(
            io::withValues(texts.message(msg::kChangeLine), {d.caption, d.valueA, d.valueB}));
    return lines;
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    // The text takes 20 characters and a terminating zero, which fits. Its fixed width makes text
    // order equal to time order.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace merix::history
