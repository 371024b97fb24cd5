#include "ferrum/merix_module.h"

#include <algorithm>
#include <array>
#include <optional>

namespace merix::ferrum {

namespace {

using Block = std::span<const uint16_t, kImageWords>;

// Index 0 is the lowest four bits: for 0x4021, index 0 gives 1, index 1 gives 2 and index 3 gives
// 4.
uint8_t nibble(uint16_t word, int index) {
    return uint8_t((word >> (4 * index)) & 0xF);
}

bool oneOf(uint8_t value, std::initializer_list<uint8_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The decimal value of a digit-coded field, or none when a 4-bit group is above 9.
std::optional<uint32_t> digits(uint32_t value, int groups) {
    // Works from the highest group down: 0x0123 with four groups gives 123, while 0x12A0 gives
    // none. Bits above the given groups are not looked at, and eight groups reach at most
    // 99999999, which fits 32 bits.
    uint32_t result = 0;
    for (int i = groups - 1; i >= 0; --i) {
        const uint32_t digit = (value >> (4 * i)) & 0xF;
        if (digit > 9)
            return std::nullopt;
        result = result * 10 + digit;
    }
    return result;
}

// Both bounds are inclusive and apply to the decoded number. A value that is not digit-coded fails
// whatever the range.
bool digitsWithin(uint32_t value, int groups, uint32_t low, uint32_t high) {
    const auto v = digits(value, groups);
    return v && *v >= low && *v <= high;
}

// The low word comes first: 0x5678 followed by 0x1234 gives 0x12345678.
uint32_t dword(Block b, int offset) {
    return uint32_t(b[offset]) | (uint32_t(b[offset + 1]) << 16);
}

ConfigCheck refuse(RefusalCode code, std::string reason) {
    return {code, std::move(reason)};
}

// Function codes each input and output takes.
const std::array<std::initializer_list<uint8_t>, 4> kInputCodes{
    std::initializer_list<uint8_t>{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 2, 3}, {0, 1, 3, 4, 5}};
// OUT1 and OUT3 take neither 1 nor 4, which is why the pulse and PWM checks look at OUT0 and OUT2
// alone. Likewise B and D do not take 2, so quadrature is tested on A and C.
const std::array<std::initializer_list<uint8_t>, 4> kOutputCodes{
    std::initializer_list<uint8_t>{0, 1, 2, 3, 4}, {0, 2, 3}, {0, 1, 2, 3, 4}, {0, 2, 3}};
constexpr std::array<const char*, 4> kInputNames{"A", "B", "C", "D"};
constexpr std::array<const char*, 4> kOutputNames{"OUT0", "OUT1", "OUT2", "OUT3"};

// Called for function codes 1 (single-phase) and 2 (quadrature); the code decides which counter
// functions are allowed.
ConfigCheck checkCounter(Block b, int input, uint8_t code) {
    const int offset = image_offset::counterBlock(input);
    const std::string name = std::string("counter block ") + kInputNames[input] + ": ";
    const uint8_t function = uint8_t(b[offset] & 0xFF);
    if ((b[offset] >> 8) != 0)
        return refuse(kRefusedCounter, name + "byte 1 is not 0");
    if (code == 1 && function > 5)
        return refuse(kRefusedCounter, name + "single-phase code");
    if (code == 2 && !oneOf(function, {0, 1, 8, 9})) {
        return refuse(kRefusedCounter, name + "quadrature code");
    }
    // Bit 31 is not part of the digits and is masked off first. 0xA0000000 is thus checked as
    // 20000000; unmasked, its top group would be 10 and the preset refused.
    if (!digits(dword(b, offset + 1) & 0x7FFFFFFFu, 8)) {
        return refuse(kRefusedCounter, name + "preset is not digit-coded");
    }
    // Four digit groups cannot exceed 9999, so no separate range test is needed.
    if (!digits(b[offset + 3], 4)) {
        return refuse(kRefusedCounter, name + "hold time is not digit-coded 0..9999");
    }
    return {};
}

ConfigCheck checkPulseChannel(Block b, int ch) {
    const int o = image_offset::pulseBlock(ch);
    const std::string name = "pulse block " + std::to_string(ch + 1) + ": ";
    const uint8_t mode = uint8_t(b[o] & 0xFF);
    const uint8_t segments = uint8_t(b[o] >> 8);
    // The first word packs three things: 0x0530 means five segments and run mode 3, the low four
    // bits being left unchecked.
    const uint8_t runNibble = uint8_t(mode >> 4);
    struct Field {
        const char* what;
        uint32_t value;
        int groups;
        uint32_t low, high;
    };
    // Each row gives the name for the message, the value, its digit groups and inclusive bounds.
    // Rows are tested in this order, so the first bad one names the refusal. With bit 31 masked
    // off, the top digit of the position is at most 7, hence 79999999.
    const Field fields[] = {
        {"position", dword(b, o + 1) & 0x7FFFFFFFu, 8, 0, 79999999},
        {"positioning speed", dword(b, o + 3), 8, 0, 50000},
        {"acceleration time", b[o + 5], 4, 0, 6550},
        {"deceleration time", b[o + 6], 4, 0, 6550},
        {"minimum speed", b[o + 7], 4, 0, 2000},
        {"maximum speed", dword(b, o + 8), 8, 1, 50000},
        {"start speed", b[o + 10], 4, 1, 2000},
    };
    if (runNibble < 1 || runNibble > 4)
        return refuse(kRefusedPulseBlock, name + "run mode");
    // Tested in every run mode, although the count matters further down just for mode 3.
    if (segments < 1 || segments > 8)
        return refuse(kRefusedPulseBlock, name + "segment count");
    for (const Field& f : fields) {
        if (!digitsWithin(f.value, f.groups, f.low, f.high)) {
            return refuse(kRefusedPulseBlock, name + f.what);
        }
    }
    // The segment table is read in run mode 3 alone; in other modes its content cannot cause a
    // refusal.
    if (runNibble != 3)
        return {};
    // Multi-segment: the used entries need sound values; the rest are digits or unused.
    const int table = image_offset::segmentTable(ch);
    // An entry is four words, position then speed, so the eight entries span 32 words from the
    // table's start.
    for (int i = 0; i < 8; ++i) {
        uint32_t position = dword(b, table + 4 * i);
        const uint32_t speed = dword(b, table + 4 * i + 2);
        if (i == 0)
            position &= 0x7FFFFFFFu;  // bit 31 of the first entry: reverse
        const std::string entry =
            "segment " + std::to_string(i + 1) + " of channel " + std::to_string(ch + 1) + ": ";
        if (i < segments) {
            if (!digitsWithin(speed, 8, 0, 50000)) {
                return refuse(kRefusedSegmentTable, entry + "speed");
            }
            if (!digitsWithin(position, 8, 0, 8388607)) {
                return refuse(kRefusedSegmentTable, entry + "position");
            }
        } else {
            for (uint32_t v : {position, speed}) {
                // All ones marks an unused value. The masked position of the first entry cannot
                // disturb this test, because the segment count is at least 1 and that entry is
                // therefore a used one.
                if (v != 0xFFFFFFFFu && !digits(v, 8)) {
                    return refuse(kRefusedSegmentTable, entry + "not digit-coded");
                }
            }
        }
    }
    return {};
}

ConfigCheck checkPwm(Block b, int ch) {
    const int o = image_offset::pwmTimeBase(ch);
    const std::string name = "PWM " + std::to_string(ch + 1) + ": ";
    const uint16_t timeBase = b[o];
    const uint16_t period = b[image_offset::pwmTiming(ch) + 1];
    if (timeBase > 1)
        return refuse(kRefusedPwm, name + "time base");
    // The least period depends on the time base: 100 for time base 0, 2 for time base 1. The time
    // base must be checked before this, or other values would get the limit of 1.
    if (period < (timeBase == 0 ? 100 : 2)) {
        return refuse(kRefusedPwm, name + "period below the time base's least");
    }
    return {};
}

}  // namespace

ConfigCheck checkConfiguration(std::span<const uint16_t, kImageWords> b) {
    std::array<uint8_t, 4> in{}, out{};
    for (int k = 0; k < 4; ++k) {
        in[k] = nibble(b[image_offset::kInputModes], k);
        out[k] = nibble(b[image_offset::kOutputModes], k);
        if (!oneOf(in[k], kInputCodes[k])) {
            return refuse(kRefusedFunctionCode, std::string("input ") + kInputNames[k] +
                                                    ": function code " + std::to_string(in[k]));
        }
        if (!oneOf(out[k], kOutputCodes[k])) {
            return refuse(kRefusedFunctionCode, std::string("output ") + kOutputNames[k] +
                                                    ": function code " + std::to_string(out[k]));
        }
    }
    // Shared hardware: a quadrature counter takes its pair's second input, a pulse channel its
    // neighbour output (a PWM output takes none), and the pulse channels share counter hardware
    // with C and D.
    if (in[0] == 2 && in[1] != 0)
        return refuse(kRefusedSharing, "input B used beside A quadrature");
    if (in[2] == 2 && in[3] != 0)
        return refuse(kRefusedSharing, "input D used beside C quadrature");
    if (out[0] == 1 && out[1] != 0) {
        return refuse(kRefusedSharing, "OUT1 used beside channel 1");
    }
    if (out[2] == 1 && out[3] != 0) {
        return refuse(kRefusedSharing, "OUT3 used beside channel 2");
    }
    // Channel 1 excludes C as a single-phase or quadrature counter; D may still count.
    if (out[0] == 1 && (in[2] == 1 || in[2] == 2)) {
        return refuse(kRefusedSharing, "pulse channel 1 while input C counts");
    }
    // Channel 2 excludes C just in quadrature, so single-phase counting on C beside it is
    // accepted.
    if (out[2] == 1 && (in[2] == 2 || in[3] == 1)) {
        return refuse(kRefusedSharing, "pulse channel 2 while C counts quadrature or D counts");
    }
    for (int pair = 0; pair < 2; ++pair) {
        // Four valid digits make each byte a two-digit number from 00 to 99, so no range test
        // follows.
        if (!digits(b[image_offset::filterWord(pair)], 4)) {
            return refuse(kRefusedFilter, "filter time is not digit-coded 0..99");
        }
    }
    for (int k = 0; k < 4; ++k) {
        // Counter blocks of inputs that do not count are skipped and may hold anything.
        if (in[k] != 1 && in[k] != 2)
            continue;
        if (ConfigCheck c = checkCounter(b, k, in[k]); !c.accepted())
            return c;
    }
    for (int ch = 0; ch < 2; ++ch) {
        // Channel 0 belongs to OUT0 and channel 1 to OUT2. Any code other than 1 and 4 leaves the
        // check result at its accepted default.
        const uint8_t code = out[2 * ch];
        ConfigCheck c;
        if (code == 1)
            c = checkPulseChannel(b, ch);
        if (code == 4)
            c = checkPwm(b, ch);
        if (!c.accepted())
            return c;
    }
    return {};
}

// The version is cut to seven bits, as it shares a status word with the run flag. Seeds 0 and 1
// give the same scan time sequence.
MerixModule::MerixModule(int slot, uint8_t version, uint32_t seed)
    : slot_(slot), version_(uint8_t(version & 0x7F)), rng_(seed == 0 ? 1 : seed) {}

// Call it only while mapped_ is true and with the same R memory attach() saw; subspan() does not
// check its bounds.
std::span<uint16_t, kImageWords> MerixModule::block(std::span<uint16_t> rMemory) const {
    return rMemory.subspan(base_).first<kImageWords>();
}

void MerixModule::attach(std::span<uint16_t> rMemory, uint16_t base) {
    base_ = base;
    mapped_ = size_t(base) + kImageWords <= rMemory.size();
    accepted_ = false;
    refusalCode_ = kAccepted;
    lastRefusal_.clear();
    longestScanTime_ = 0;
    scanTimeRenewed_.reset();
    if (!mapped_) {
        lastRefusal_ = "block does not fit in R memory";
        return;
    }
    if (block(rMemory)[kEndCodeOffset] == EndCode)
        evaluate(rMemory);
}

void MerixModule::onEndCodeWritten(std::span<uint16_t> rMemory) {
    if (!mapped_)
        return;
    evaluate(rMemory);
}

void MerixModule::evaluate(std::span<uint16_t> rMemory) {
    scanTimeRenewed_.reset();  // running or not, the next report measures the new state
    const auto b = block(rMemory);
    if (b[kEndCodeOffset] != EndCode) {
        accepted_ = false;
        refusalCode_ = kRefusedNoEndCode;
        lastRefusal_ = "end code word does not hold the end code";
        return;
    }
    const ConfigCheck check = checkConfiguration(b);
    accepted_ = check.accepted();
    refusalCode_ = check.code;
    lastRefusal_ = check.reason;
    longestScanTime_ = 0;  // a fresh start measures its own longest scan
}

uint16_t MerixModule::nominalScanTime(std::span<uint16_t> rMemory) const {
    if (!accepted_)
        return 95;  // idle loop: no counters, no channels
    const auto b = block(rMemory);
    // Each used function adds its share: A in quadrature and a pulse channel on OUT0 give 140 + 30
    // + 55 = 225.
    int micros = 140;
    for (int k = 0; k < 4; ++k) {
        const uint8_t in = nibble(b[image_offset::kInputModes], k);
        if (in == 1)
            micros += 18;
        if (in == 2)
            micros += 30;
        if (in == 4 || in == 5)
            micros += 6;
    }
    for (int ch = 0; ch < 2; ++ch) {
        const uint8_t out = nibble(b[image_offset::kOutputModes], 2 * ch);
        if (out == 1)
            micros += 55;
        if (out == 4)
            micros += 20;
    }
    return uint16_t(micros);
}

void MerixModule::refreshStatus(std::span<uint16_t> rMemory, bool plcRunning,
                                std::chrono::steady_clock::time_point now) {
    if (!mapped_)
        return;
    if (!scanTimeRenewed_ || now - *scanTimeRenewed_ >= kScanTimeRenewal) {
        // A scan takes its nominal time plus a little jitter; now and then an interrupt burst
        // stretches one scan, which is what the longest scan time is there to catch.
        std::uniform_int_distribution<int> jitter(-6, 9);
        std::uniform_int_distribution<int> burstChance(0, 63);
        std::uniform_int_distribution<int> burst(20, 70);
        int micros = nominalScanTime(rMemory) + jitter(rng_);
        if (burstChance(rng_) == 0)
            micros += burst(rng_);
        scanTime_ = uint16_t(std::max(micros, 1));
        longestScanTime_ = std::max(longestScanTime_, scanTime_);
        scanTimeRenewed_ = now;
    }

    const bool running = accepted_ && plcRunning;
    auto b = block(rMemory);
    b[0] = uint16_t((uint16_t(version_) << 8) | (running ? 0x80 : 0x00));
    b[1] = refusalCode_;
    b[2] = scanTime_;
    b[3] = longestScanTime_;
}

}  // namespace merix::ferrum
