// The retentive state of one link: its whole R memory, in a file that is replaced whole
// (files/replace_file.h), so a failure or a crash leaves the old state or the new; and beside it
// a journal of the words written since, each change appended as one record of its own, so that a
// save between two replacements costs one small write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/replace_file.h"

namespace merix::ferrum {

// "FERRUMR1", u32 version 1, u8 type code, 3 zero bytes, u32 word count, the words (little-endian),
// u32 CRC-32 of everything before it.
std::vector<uint8_t> encodeState(uint8_t typeCode, std::span<const uint16_t> words);

// encodeState for a state saved again and again: what did not change since the last encoding
// is not encoded again.
class StateEncoder {
  public:
    // The words of the last encoding that differ from the one before: a run from `first`
    // (`count` 0: none), or all of them (`whole`, also for the first encoding).
    struct Change {
        size_t first = 0;
        size_t count = 0;
        bool whole = true;
    };
    // The bytes of encodeState(typeCode, words), valid until the next call. The caller may
    // promise that no word outside [from, to) changed since the last encoding: only those are
    // compared then.
    std::span<const uint8_t> encode(uint8_t typeCode, std::span<const uint16_t> words,
                                    size_t from = 0, size_t to = SIZE_MAX);
    const Change& lastChange() const { return change_; }

  private:
    Change change_;
    std::vector<uint8_t> bytes_;
    std::vector<uint16_t> words_;  // the words bytes_ holds
    std::vector<uint8_t> scratch_;
};

struct StateDecode {
    std::optional<std::vector<uint16_t>> words;
    std::string error;  // why the file is refused
};

// Refuses a file that is torn (short, long, bad checksum) or foreign (another magic, version,
// type code or memory size).
StateDecode decodeState(std::span<const uint8_t> bytes, uint8_t typeCode, size_t wordCount);

struct StateLoad {
    std::optional<std::vector<uint16_t>> words;  // none: start from the configured memory
    std::string message;  // set when a file was there and refused (and where it was moved)
};

// The journal beside the state file `path`: `path` + ".journal". "FERRUMJ1", the CRC-32 of the
// state file it follows, then records: u32 first word, u32 word count, the words, u32 CRC-32 of
// the record before it. A journal that follows another state file is not read; a record that is
// torn or does not fit the memory ends it.
std::string journalPath(const std::string& statePath);

// Loads `path` and replays the journal that follows it. A missing file is a fresh start; a
// refused one is moved aside to `path` + ".refused" so the next save does not destroy it.
StateLoad loadStateFile(const std::string& path, uint8_t typeCode, size_t wordCount);

// Keeps the state file of one link and its journal: the one writer of both (the caller holds the
// state file's lock). Each save is in place when it returns: a killed server leaves every state
// it saved. The first save, one after a failure and one that would make the journal longer than
// kJournalLimit replace the state file whole and start a new journal; the others append.
class StateStore {
  public:
    static constexpr size_t kJournalLimit = 64 * 1024;

    explicit StateStore(std::string path);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // Saves `words`; an error text, empty on success. On failure the state loaded at the next
    // start is the one saved before. [from, to) as StateEncoder::encode takes it: the words
    // that may differ from the last save, successful or not.
    std::string save(uint8_t typeCode, std::span<const uint16_t> words, size_t from = 0,
                     size_t to = SIZE_MAX);
    // Flushes the state file and the journal to the disk; an error text, empty on success.
    std::string sync();

  private:
    std::string replaceWhole(std::span<const uint8_t> encoded);

    std::string path_;
    files::RepeatedReplacement stateWriter_;
    StateEncoder encoder_;
    int journalFd_ = -1;  // open while appending to it continues what the files hold
    size_t journalSize_ = 0;
    std::vector<uint8_t> record_;
};

// Replaces `path` with the state (files::replaceFile with `durability`). Returns an error text,
// empty on success.
std::string saveStateFile(const std::string& path, uint8_t typeCode,
                          std::span<const uint16_t> words,
                          files::Durability durability = files::Durability::synced);

}  // namespace merix::ferrum
