/*
 * Packs the module configuration into a fixed-size byte image and reads it back, both ways using
 * the same offsets. Writing starts from zeros and fills only the blocks that the input and output
 * modes call for, so unused blocks stay zero. Reading must take the mode codes first, since they
 * decide which blocks follow and how an input's flags are understood. Values that do not fit their
 * field are left out on writing, and codes out of range leave the record's former value on
 * reading, where the code tests for them.
 */
#include "config/config_binary.h"

#include <algorithm>
#include <string_view>

#include "config/function_codes.h"

namespace merix {
namespace {

using namespace config_binary;

// Seven bytes without a terminator; the byte after them is written separately and not compared on
// reading.
constexpr std::string_view kMagic = "Y-MERIX";

// Mode byte i holds a pair: inputs A/B, inputs C/D, OUT0/OUT1, OUT2/OUT3. The first of the pair
// sits in the low four bits, the second in the high four bits.
constexpr int shiftInModeByte(int k) {
    // For k = 0, 1, 2, 3 the shift is 0, 4, 0, 4.
    return 4 * (k % 2);
}

// Puts numbers into the image low byte first. It keeps a reference, so the array must outlive it,
// and it checks no offset.
class Writer {
  public:
    explicit Writer(ConfigBinary& bytes) : bytes_(bytes) {}
    void u8(std::size_t at, uint8_t v) { bytes_[at] = v; }
    // Takes 32 bits but stores the low 16: 0x1234 becomes 34 12. The 32-bit writer relies on that
    // for its lower half.
    void u16(std::size_t at, uint32_t v) {
        bytes_[at] = static_cast<uint8_t>(v);
        bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void u32(std::size_t at, uint32_t v) {
        u16(at, v);
        u16(at + 2, v >> 16);
    }

  private:
    ConfigBinary& bytes_;
};

// The counterpart of Writer on a view it does not own. Offsets are not checked, so the caller must
// make sure of the size first.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t u8(std::size_t at) const { return bytes_[at]; }
    uint16_t u16(std::size_t at) const {
        return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    // The upper half is widened before the shift; as a plain int its top bit would be shifted into
    // the sign.
    uint32_t u32(std::size_t at) const { return u16(at) | uint32_t{u16(at + 2)} << 16; }

  private:
    std::span<const uint8_t> bytes_;
};

void writeInputBlock(Writer& w, const PersistentConfig& c, int k) {
    const std::size_t at = kInputBlock[k];
    const uint16_t countMode = c.countMode[k];
    // Only 0 and 1 fit the one-bit field. Any other count mode leaves the flag byte zero, while
    // the preset value is still written.
    if (countMode <= 1) {
        uint8_t flags = static_cast<uint8_t>(countMode);
        // The edge takes bits 1 and 2: edge 2 with count mode 1 gives 0x05.
        if (c.inputMode[k] == kSinglePhaseCounter && c.activeEdge[k] <= 2) {
            // Quadrature inputs use bit 3 instead, for a rate shared by the pair: inputs 0 and 1
            // both take countRate[0].
            flags |= static_cast<uint8_t>(c.activeEdge[k] << 1);
        } else if (c.inputMode[k] == kQuadratureCounter && c.countRate[k / 2] == 1) {
            flags |= 0x08;
        }
        w.u8(at, flags);
    }
    w.u32(at + 2, c.presetValue[k]);
    if (countMode == 1)
        w.u16(at + 6, c.matchHoldTime[k]);
}

void writePulseBlock(Writer& w, const PersistentConfig& c, int ch) {
    const std::size_t at = kPulseBlock[ch];
    const PulseModeSet& mode = c.pulseMode[ch];
    const PulseProfile& p = c.profile[ch];
    // The location mode must be 0 or 1, as it is stored unmasked in bit 0.
    uint8_t flags = static_cast<uint8_t>(mode.locMode);
    if (mode.dataMode == 1)
        flags |= 0x02;
    // Stored plus one in the high four bits, so zero there means no run mode: mode 2 gives 0x30,
    // which reads back as 3 - 1 = 2.
    if (mode.runMode <= 3)
        flags |= static_cast<uint8_t>((mode.runMode + 1) << 4);
    w.u8(at, flags);
    if (mode.segCount < 8)
        w.u8(at + 1, static_cast<uint8_t>(mode.segCount));
    w.u32(at + 2, p.locPosition);
    w.u32(at + 6, p.locSpeed);
    w.u16(at + 10, p.accTime);
    w.u16(at + 12, p.decTime);
    w.u16(at + 14, p.minSpeed);
    w.u32(at + 16, p.maxSpeed);
    w.u16(at + 20, p.startSpeed);
}

void writePwmBlock(Writer& w, const PersistentConfig& c, int ch) {
    const std::size_t at = kPwmBlock[ch];
    w.u8(at, c.pwmTimeBase[ch]);
    w.u16(at + 1, c.pwmWidth[ch]);
    w.u16(at + 3, c.pwmPeriod[ch]);
}

// Eight pairs of position and speed, eight bytes each: pair 3 has its position at offset 24 and
// its speed at 28.
void writeSegmentTable(Writer& w, const PersistentConfig& c, int ch) {
    for (std::size_t j = 0; j < 8; ++j) {
        w.u32(kSegmentTable[ch] + 8 * j, c.segPosition[ch][j]);
        w.u32(kSegmentTable[ch] + 8 * j + 4, c.segSpeed[ch][j]);
    }
}

void readModeCodes(const Reader& r, PersistentConfig& c) {
    for (int k = 0; k < 4; ++k) {
        // A mode byte of 0x31 gives code 1 to the first input of the pair and 3 to the second.
        const uint32_t input = (r.u8(kModeBytes + k / 2) >> shiftInModeByte(k)) & 0x0F;
        // A code this input does not take leaves the former mode in place.
        if (inputTakesCode(k, input))
            c.inputMode[k] = input;
        const uint32_t output = (r.u8(kModeBytes + 2 + k / 2) >> shiftInModeByte(k)) & 0x0F;
        if (outputTakesCode(k, output))
            c.outputMode[k] = output;
    }
}

void readInputBlock(const Reader& r, PersistentConfig& c, int k) {
    const std::size_t at = kInputBlock[k];
    const uint8_t flags = r.u8(at);
    c.countMode[k] = flags & 0x01;
    if (c.inputMode[k] == kSinglePhaseCounter) {
        const uint8_t edge = flags & 0x06;
        // Both edge bits set is no edge value, so the record keeps its own.
        if (edge != 0x06)
            c.activeEdge[k] = edge >> 1;
    } else {
        // The two inputs of a pair share this entry, so when both come here the second one
        // decides.
        c.countRate[k / 2] = (flags >> 3) & 0x01;
    }
    // The hold time belongs to count mode 1 only; otherwise the record's value stays.
    if (flags & 0x01)
        c.matchHoldTime[k] = r.u16(at + 6);
    c.presetValue[k] = r.u32(at + 2);
}

void readPulseBlock(const Reader& r, PersistentConfig& c, int ch) {
    const std::size_t at = kPulseBlock[ch];
    PulseModeSet& mode = c.pulseMode[ch];
    PulseProfile& p = c.profile[ch];
    const uint8_t flags = r.u8(at);
    mode.locMode = flags & 0x01;
    mode.dataMode = (flags >> 1) & 0x01;
    const uint8_t run = flags & 0xF0;
    // Accepts 0x10 to 0x40, which are run modes 0 to 3; anything else keeps the former mode.
    if (run >= 0x10 && run <= 0x40)
        mode.runMode = (run >> 4) - 1;
    const uint8_t segments = r.u8(at + 1) & 0x0F;
    if (segments <= 7)
        mode.segCount = segments;
    p.locPosition = r.u32(at + 2);
    p.locSpeed = r.u32(at + 6);
    p.accTime = r.u16(at + 10);
    p.decTime = r.u16(at + 12);
    p.minSpeed = r.u16(at + 14);
    p.maxSpeed = r.u32(at + 16);
    p.startSpeed = r.u16(at + 20);
}

void readSegmentTable(const Reader& r, PersistentConfig& c, int ch) {
    for (std::size_t j = 0; j < 8; ++j) {
        c.segPosition[ch][j] = r.u32(kSegmentTable[ch] + 8 * j);
        c.segSpeed[ch][j] = r.u32(kSegmentTable[ch] + 8 * j + 4);
    }
}

void readPwmBlock(const Reader& r, PersistentConfig& c, int ch) {
    const std::size_t at = kPwmBlock[ch];
    // Only the lowest bit counts, so the time base always reads as 0 or 1.
    c.pwmTimeBase[ch] = r.u8(at) & 0x01;
    c.pwmWidth[ch] = r.u16(at + 1);
    c.pwmPeriod[ch] = r.u16(at + 3);
}

}  // namespace

bool readsConfigBinary(const std::array<uint16_t, 4>& v) {
    return v[0] == 1 && v[1] == 0 && v[2] == 0 && v[3] >= 4 && v[3] <= 6;
}

ConfigBinary formatConfigBinary(const ModuleConfig& c) {
    // The zero start matters: the mode codes are merged in with OR, and skipped fields are never
    // written.
    ConfigBinary bytes{};
    Writer w(bytes);
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    w.u8(7, 0x20);
    w.u8(9, 0x01);
    w.u8(14, static_cast<uint8_t>(c.appVersion[3] >> 8));  // this one number is big-endian
    w.u8(15, static_cast<uint8_t>(c.appVersion[3]));
    for (std::size_t s = 0; s < 4; ++s)
        w.u16(kSlotBase + 2 * s, c.slotBase[s]);

    for (int k = 0; k < 4; ++k) {
        if (inputTakesCode(k, c.inputMode[k]))
            bytes[kModeBytes + k / 2] |= static_cast<uint8_t>(c.inputMode[k] << shiftInModeByte(k));
        if (outputTakesCode(k, c.outputMode[k])) {
            bytes[kModeBytes + 2 + k / 2] |=
                static_cast<uint8_t>(c.outputMode[k] << shiftInModeByte(k));
        }
    }
    // Only the low byte of each filter time is kept.
    for (std::size_t k = 0; k < 4; ++k)
        w.u8(kFilterBytes + k, static_cast<uint8_t>(c.filterTime[k]));

    for (int k = 0; k < 4; ++k) {
        if (isCounterInput(c, k))
            writeInputBlock(w, c, k);
    }
    for (int ch = 0; ch < 2; ++ch) {
        const uint32_t code = channelOutput(c, ch);
        if (code == kPulseOutput) {
            writePulseBlock(w, c, ch);
            // The segment table is written for run mode 2 only.
            if (c.pulseMode[ch].runMode == 2)
                writeSegmentTable(w, c, ch);
        } else if (code == kPwmOutput) {
            writePwmBlock(w, c, ch);
        }
    }
    w.u8(kEndMark, kEndMarkValue);
    return bytes;
}

// Every check comes before the first assignment, so a false result leaves the record unchanged.
// The version tested is the one already in the record, not the one in the image. Bytes beyond the
// fixed size are ignored.
bool parseConfigBinary(ModuleConfig& config, std::span<const uint8_t> bytes) {
    if (!readsConfigBinary(config.appVersion) || bytes.size() < kConfigBinarySize)
        return false;
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
        bytes[kEndMark] != kEndMarkValue) {
        return false;
    }
    const Reader r(bytes.first(kConfigBinarySize));
    for (std::size_t s = 0; s < 4; ++s)
        config.slotBase[s] = r.u16(kSlotBase + 2 * s);

    PersistentConfig& c = config;
    readModeCodes(r, c);
    for (std::size_t k = 0; k < 4; ++k)
        c.filterTime[k] = r.u8(kFilterBytes + k);
    for (int k = 0; k < 4; ++k) {
        if (isCounterInput(c, k))
            readInputBlock(r, c, k);
    }
    for (int ch = 0; ch < 2; ++ch) {
        const uint32_t code = channelOutput(c, ch);
        if (code == kPulseOutput) {
            readPulseBlock(r, c, ch);
            // Read in every run mode, unlike on writing.
            readSegmentTable(r, c, ch);
        } else if (code == kPwmOutput) {
            // A channel with neither output keeps its former pulse and PWM values.
            readPwmBlock(r, c, ch);
        }
    }
    return true;
}

}  // namespace merix
