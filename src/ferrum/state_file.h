// The retentive state of one link: its whole R memory, in a file that is replaced whole
// (files/replace_file.h), so a failure or a crash leaves the old state or the new.
#pragma once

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
    // The bytes of encodeState(typeCode, words), valid until the next call.
    std::span<const uint8_t> encode(uint8_t typeCode, std::span<const uint16_t> words);

  private:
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

// Loads `path`. A missing file is a fresh start; a refused one is moved aside to
// `path` + ".refused" so the next save does not destroy it.
StateLoad loadStateFile(const std::string& path, uint8_t typeCode, size_t wordCount);

// Replaces `path` with the state (files::replaceFile with `durability`). Returns an error text,
// empty on success.
std::string saveStateFile(const std::string& path, uint8_t typeCode,
                          std::span<const uint16_t> words,
                          files::Durability durability = files::Durability::synced);

}  // namespace merix::ferrum
