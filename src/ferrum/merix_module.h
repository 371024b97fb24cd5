// The MERIX module model: one module in one slot, working on the 128-word image block that its
// slot pointer word names in R memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "transfer/module_image.h"

namespace merix::ferrum {

inline constexpr int kEndCodeOffset = image_offset::kEndCodeWord;
// How often the module renews its scan time figures (words 2 and 3): once a second, as a display
// that shows them refreshes, so that a reader polling faster sees them change no more often.
inline constexpr std::chrono::milliseconds kScanTimeRenewal{1000};

// Why the module refused its configuration; the module keeps the code in word 1 of its block
// (0 while it has nothing to complain about).
enum RefusalCode : uint16_t {
    kAccepted = 0,
    kRefusedFunctionCode = 1,  // a code the input or output does not take
    kRefusedSharing = 2,       // two functions want the same hardware
    kRefusedFilter = 3,        // a filter time is not digit-coded 0..99
    kRefusedCounter = 4,       // counter code, preset or hold time
    kRefusedPulseBlock = 5,    // run mode, segment count, speeds, times
    kRefusedSegmentTable = 6,  // a used segment's speed or position
    kRefusedPwm = 7,           // time base or period
    kRefusedNoEndCode = 8,     // the end code word was written with another value
};

// Outcome of the module's check of its configuration words.
struct ConfigCheck {
    uint16_t code = kAccepted;
    std::string reason;
    bool accepted() const { return code == kAccepted; }
};

// The checks the module runs on its block when the end code arrives (docs/ferrum.md lists them).
ConfigCheck checkConfiguration(std::span<const uint16_t, kImageWords> block);

class MerixModule {
  public:
    MerixModule(int slot, uint8_t version, uint32_t seed);

    int slot() const { return slot_; }
    uint8_t version() const { return version_; }
    // Start address of the block the module works on; mapped() is false when the pointer word
    // names a block that does not fit in R memory (the module then neither reads nor reports).
    uint16_t base() const { return base_; }
    bool mapped() const { return mapped_; }
    // True once the module accepted its configuration with the end code.
    bool accepted() const { return accepted_; }
    const std::string& lastRefusal() const { return lastRefusal_; }
    uint16_t refusalCode() const { return refusalCode_; }
    uint16_t scanTime() const { return scanTime_; }
    uint16_t longestScanTime() const { return longestScanTime_; }

    // Moves the module to the block at `base` and looks at it as at power-up: it runs when the
    // block holds the end code and a configuration it accepts.
    void attach(std::span<uint16_t> rMemory, uint16_t base);
    // The end code word was written while the PLC runs: check and start or stop.
    void onEndCodeWritten(std::span<uint16_t> rMemory);
    // Words 0 to 3 of the block rewritten as the module reports them at `now`: the run flag and
    // refusal code as they are, the scan times renewed when kScanTimeRenewal has passed since
    // their last renewal or the module has checked a configuration since.
    void refreshStatus(std::span<uint16_t> rMemory, bool plcRunning,
                       std::chrono::steady_clock::time_point now);

  private:
    void evaluate(std::span<uint16_t> rMemory);
    std::span<uint16_t, kImageWords> block(std::span<uint16_t> rMemory) const;
    uint16_t nominalScanTime(std::span<uint16_t> rMemory) const;

    int slot_;
    uint8_t version_;
    uint16_t base_ = 0;
    bool mapped_ = false;
    bool accepted_ = false;
    std::string lastRefusal_;
    uint16_t refusalCode_ = kAccepted;
    uint16_t scanTime_ = 0;
    uint16_t longestScanTime_ = 0;
    std::optional<std::chrono::steady_clock::time_point> scanTimeRenewed_;  // none: renew now
    std::minstd_rand rng_;
};

}  // namespace merix::ferrum
