// The module image: the 128 words of R memory from which a MERIX module takes its configuration
// and in whose first words it reports its state. Encoders build the blocks the write command
// sends; the decoder turns a whole image read back into the record. Nothing here talks to a PLC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "config/digit_code.h"  // toBcd and fromBcd, the codings of the time fields
#include "config/module_config.h"
#include "transfer/plc_map.h"

namespace merix {

inline constexpr int kImageWords = 128;
inline constexpr int kImageBytes = 2 * kImageWords;

// The end code: written to the end code word (image_offset::kEndCodeWord) after the other blocks
// while the PLC runs; the module takes its new configuration only once this exact value arrives.
inline constexpr uint16_t EndCode = 0x5A5A;

// Word offsets of the blocks from the start of a slot's image.
namespace image_offset {
inline constexpr uint16_t kStatus = 0;
inline constexpr uint16_t kScanTime = 2;
inline constexpr uint16_t kMaxScanTime = 3;
inline constexpr uint16_t kInputModes = 4;
inline constexpr uint16_t kOutputModes = 5;
inline constexpr uint16_t filterWord(int pair) {
    return static_cast<uint16_t>(6 + pair);
}
inline constexpr uint16_t counterBlock(int k) {
    return static_cast<uint16_t>(8 + 4 * k);
}
inline constexpr uint16_t pulseBlock(int ch) {
    return static_cast<uint16_t>(24 + 12 * ch);
}
inline constexpr uint16_t pwmTimeBase(int ch) {
    return pulseBlock(ch);
}
inline constexpr uint16_t pwmTiming(int ch) {
    return static_cast<uint16_t>(27 + 12 * ch);
}
inline constexpr uint16_t segmentTable(int ch) {
    return static_cast<uint16_t>(48 + 32 * ch);
}
inline constexpr uint16_t kEndCodeWord = 112;
}  // namespace image_offset

inline constexpr int kCounterBlockWords = 4;
inline constexpr int kPulseBlockWords = 11;
inline constexpr int kSegmentTableWords = 32;

// A block of at most 32 words, held without allocation (the segment table is the largest).
class WordBlock {
  public:
    static constexpr std::size_t kCapacity = kSegmentTableWords;

    WordBlock() = default;
    explicit WordBlock(std::size_t size) : size_(size <= kCapacity ? size : kCapacity) {}
    WordBlock(std::initializer_list<uint16_t> words);

    std::size_t size() const { return size_; }
    uint16_t& operator[](std::size_t i) { return words_[i]; }
    uint16_t operator[](std::size_t i) const { return words_[i]; }
    const uint16_t* begin() const { return words_.data(); }
    const uint16_t* end() const { return words_.data() + size_; }
    std::span<const uint16_t> view() const { return {words_.data(), size_}; }

    // Stores a 32-bit value as two words, the low word first.
    void putLong(std::size_t i, uint32_t value) {
        words_[i] = static_cast<uint16_t>(value & 0xFFFF);
        words_[i + 1] = static_cast<uint16_t>(value >> 16);
    }

    bool operator==(const WordBlock& other) const;

  private:
    std::array<uint16_t, kCapacity> words_{};
    std::size_t size_ = 0;
};

// The 128 words of one slot's image.
struct ModuleImage {
    std::array<uint16_t, kImageWords> words{};

    ModuleImage() = default;
    // From the read buffer: byte 2w is the low byte of word w. Bytes beyond the buffer count as 0.
    explicit ModuleImage(std::span<const uint8_t> bytes);

    std::array<uint8_t, kImageBytes> toBytes() const;

    uint8_t lowByte(int word) const { return static_cast<uint8_t>(words[word] & 0xFF); }
    uint8_t highByte(int word) const { return static_cast<uint8_t>(words[word] >> 8); }
    // Two words from `word` on, the low word first.
    uint32_t longAt(int word) const {
        return static_cast<uint32_t>(words[word]) | (static_cast<uint32_t>(words[word + 1]) << 16);
    }
    // Copies a block into the image at `offset` (words past the end are dropped).
    void put(uint16_t offset, const WordBlock& block);

    bool operator==(const ModuleImage&) const = default;
};

// Encoders: each builds its words from copies of the record's values; none changes the record.
WordBlock encodeInputModes(const PersistentConfig& cfg);
WordBlock encodeOutputModes(const PersistentConfig& cfg);
WordBlock encodeFilterWords(const PersistentConfig& cfg, int pair);  // 0 = A/B, 1 = C/D
WordBlock encodeCounterBlock(const PersistentConfig& cfg, int k);    // k = input 0..3
// All zero unless the channel's output (OUT0 for channel 0, OUT2 for channel 1) is a pulse output.
WordBlock encodePulseBlock(const PersistentConfig& cfg, int ch);
// Both all zero unless the channel's output is a PWM output.
WordBlock encodePwmTimeBase(const PersistentConfig& cfg, int ch);
WordBlock encodePwmTiming(const PersistentConfig& cfg, int ch);
// Always filled; whether it is sent is decided by planWriteBlocks.
WordBlock encodeSegmentTable(const PersistentConfig& cfg, int ch);

// What a block of the write command carries (the caller names a failed transfer by it).
enum class BlockContent : uint8_t {
    inputModes,
    outputModes,
    filterWord,    // index: pair 0 = A/B, 1 = C/D
    counterBlock,  // index: input 0..3
    pulseBlock,    // index: channel 0..1
    pwmTimeBase,   // index: channel
    pwmTiming,     // index: channel
    segmentTable,  // index: channel
    endCode,
};

// One transfer of the write command: `words` go to image offset `offset`.
struct WriteBlock {
    uint16_t offset = 0;
    WordBlock words;
    BlockContent content = BlockContent::inputModes;
    int index = 0;  // the pair, input or channel of the content; 0 for the others
    bool operator==(const WriteBlock&) const = default;
};

// The image blocks of the write command, in the order they are sent: the function words, the
// filter words and the four counter blocks always; the pulse or PWM blocks of the two channels and
// their segment tables as the outputs require; the end code last, only while the PLC runs.
std::vector<WriteBlock> planWriteBlocks(const PersistentConfig& cfg, bool plcRunning);

// What decodeImageFields read, for the conversion that follows it.
struct DecodeResult {
    // The hold time of input k came from the image (and is still digit-coded).
    std::array<bool, 4> holdTimeRead{};
    bool operator==(const DecodeResult&) const = default;
};

// Decodes the function words, filter words, counter blocks and the two channels into the record,
// each step using the codes that earlier steps stored. Fields the image does not carry for the
// decoded functions stay as they are. Filter and hold times are left digit-coded.
DecodeResult decodeImageFields(const ModuleImage& image, PersistentConfig& cfg);
// Converts the digit-coded times just decoded to plain numbers: all four filter times, and the
// hold times that the image carried. A hold time not read is plain already and stays.
void convertDecodedTimes(PersistentConfig& cfg, const DecodeResult& result);
// Both of the above.
void decodeImage(const ModuleImage& image, PersistentConfig& cfg);

// Words 0 to 3 as the status display shows them.
struct StatusWords {
    bool running = false;      // word 0, low byte bit 7
    uint8_t version = 0;       // word 0, high byte bits 0..6
    uint16_t scanTime = 0;     // word 2, microseconds
    uint16_t maxScanTime = 0;  // word 3, microseconds
    bool operator==(const StatusWords&) const = default;
};
StatusWords readStatusWords(const ModuleImage& image);

}  // namespace merix
