/*
 * Translates between the configuration and the module's image of 16-bit words, in both directions.
 * For writing, planWriteBlocks chooses the blocks a configuration needs and has the encoders build
 * them, each paired with its word offset; ModuleImage::put can lay such a block into an image. For
 * reading, decodeImageFields takes the input and output modes first, because they decide which of
 * the remaining fields mean anything, and convertDecodedTimes then turns the BCD times into plain
 * numbers. decodeImage runs both steps in that order. Values the module should not hold are
 * skipped, leaving the configuration as it was.
 */
#include "transfer/module_image.h"

#include <algorithm>

#include "config/function_codes.h"

namespace merix {

namespace {

// Reads back what encodePulseBlock lays out. Positions, locating speed and maximum speed take two
// words each, which is why the offsets jump.
void decodePulseBlock(const ModuleImage& image, int ch, PersistentConfig& cfg) {
    const int at = image_offset::pulseBlock(ch);
    PulseModeSet& mode = cfg.pulseMode[ch];
    PulseProfile& profile = cfg.profile[ch];
    // Bit 0 is the locating mode, bit 1 the data mode and the upper four bits the run mode plus 1.
    // A byte of 0x32 gives locMode 0, dataMode 1 and runMode 2.
    const uint8_t modeByte = image.lowByte(at);
    mode.locMode = modeByte & 0x01;
    mode.dataMode = (modeByte >> 1) & 0x01;
    const int run = modeByte >> 4;
    // The encoder writes 0 for a run mode it cannot express; 0 and 5..15 leave the old value in
    // place. The segment count below is treated the same way.
    if (run >= 1 && run <= 4)
        mode.runMode = static_cast<uint16_t>(run - 1);
    const int segments = image.highByte(at) & 0x0F;
    if (segments >= 1 && segments <= 8)
        mode.segCount = static_cast<uint16_t>(segments - 1);
    profile.locPosition = image.longAt(at + 1);
    profile.locSpeed = image.longAt(at + 3);
    profile.accTime = image.words[at + 5];
    profile.decTime = image.words[at + 6];
    profile.minSpeed = image.words[at + 7];
    profile.maxSpeed = image.longAt(at + 8);
    profile.startSpeed = image.words[at + 10];
}

// Each segment takes four words, position then speed: segment index 3 has its position at + 12 and
// its speed at + 14.
void decodeSegmentTable(const ModuleImage& image, int ch, PersistentConfig& cfg) {
    const int at = image_offset::segmentTable(ch);
    for (int i = 0; i < 8; ++i) {
        cfg.segPosition[ch][i] = image.longAt(at + 4 * i);
        cfg.segSpeed[ch][i] = image.longAt(at + 4 * i + 2);
    }
}

// Goes by the output mode in cfg, so the output modes must have been decoded before. A channel
// that is neither pulse nor PWM keeps its old settings.
void decodeChannel(const ModuleImage& image, int ch, PersistentConfig& cfg) {
    switch (channelOutput(cfg, ch)) {
        case kPulseOutput:
            decodePulseBlock(image, ch, cfg);
            decodeSegmentTable(image, ch, cfg);
            break;
        case kPwmOutput:
            cfg.pwmTimeBase[ch] = image.lowByte(image_offset::pwmTimeBase(ch)) & 0x01;
            cfg.pwmWidth[ch] = image.words[image_offset::pwmTiming(ch)];
            cfg.pwmPeriod[ch] = image.words[image_offset::pwmTiming(ch) + 1];
            break;
        default:
            break;
    }
}

}  // namespace

// Words beyond kCapacity are dropped.
WordBlock::WordBlock(std::initializer_list<uint16_t> words)
    : size_(std::min(words.size(), kCapacity)) {
    std::copy_n(words.begin(), size_, words_.begin());
}

bool WordBlock::operator==(const WordBlock& other) const {
    return std::ranges::equal(view(), other.view());
}

// Bytes are paired low byte first: 0x34, 0x12 become 0x1234. Input beyond kImageBytes is ignored.
ModuleImage::ModuleImage(std::span<const uint8_t> bytes) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), kImageBytes);
    for (std::size_t w = 0; w < n / 2; ++w) {
        words[w] = static_cast<uint16_t>(bytes[2 * w] | (bytes[2 * w + 1] << 8));
    }
    // An odd last byte becomes the low half of its word, with a high half of 0.
    if (n % 2 != 0)
        words[n / 2] = bytes[n - 1];
}

std::array<uint8_t, kImageBytes> ModuleImage::toBytes() const {
    std::array<uint8_t, kImageBytes> bytes{};
    for (int w = 0; w < kImageWords; ++w) {
        bytes[2 * w] = lowByte(w);
        bytes[2 * w + 1] = highByte(w);
    }
    return bytes;
}

// Words that would fall past the end of the image are dropped.
void ModuleImage::put(uint16_t offset, const WordBlock& block) {
    for (std::size_t i = 0; i < block.size() && offset + i < words.size(); ++i) {
        words[offset + i] = block[i];
    }
}

// Input k has bits 4k to 4k + 3, so code 2 on input 1 gives 0x0020. A code the input does not take
// leaves its four bits 0.
WordBlock encodeInputModes(const PersistentConfig& cfg) {
    uint16_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t code = cfg.inputMode[k];
        if (inputTakesCode(k, code))
            word |= static_cast<uint16_t>(code << (4 * k));
    }
    return {word};
}

WordBlock encodeOutputModes(const PersistentConfig& cfg) {
    uint16_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t code = cfg.outputMode[k];
        if (outputTakesCode(k, code))
            word |= static_cast<uint16_t>(code << (4 * k));
    }
    return {word};
}

// Two BCD times share a word, the even index in the low byte: 25 and 7 give 0x0725. Above 99 only
// the last two digits survive.
WordBlock encodeFilterWords(const PersistentConfig& cfg, int pair) {
    const uint32_t low = toBcd(cfg.filterTime[2 * pair]) & 0xFF;
    const uint32_t high = toBcd(cfg.filterTime[2 * pair + 1]) & 0xFF;
    return {static_cast<uint16_t>(low | (high << 8))};
}

// An input that is not a counter yields a block of zeros, which the plan still includes.
WordBlock encodeCounterBlock(const PersistentConfig& cfg, int k) {
    WordBlock block(kCounterBlockWords);
    if (!isCounterInput(cfg, k))
        return block;
    const uint32_t countMode = cfg.countMode[k];
    uint16_t code = 0;
    // Bit 0 is the count mode. Single-phase counters add the edge in bits 1 and 2, so mode 1 with
    // edge 2 gives 5; other counters add the rate in bit 3, so mode 1 with rate 1 gives 9. Inputs
    // 0 and 1 share one rate, as do 2 and 3.
    if (countMode <= 1) {
        if (cfg.inputMode[k] == kSinglePhaseCounter) {
            const uint16_t edge = cfg.activeEdge[k] <= 2 ? cfg.activeEdge[k] : 0;
            code = static_cast<uint16_t>(countMode + 2 * edge);
        } else {
            const uint16_t rate = cfg.countRate[k / 2] <= 1 ? cfg.countRate[k / 2] : 0;
            code = static_cast<uint16_t>(countMode + 8 * rate);
        }
    }
    block[0] = code;
    block.putLong(1, cfg.presetValue[k]);
    if (countMode == 1)
        block[3] = static_cast<uint16_t>(toBcd(cfg.matchHoldTime[k]));
    return block;
}

WordBlock encodePulseBlock(const PersistentConfig& cfg, int ch) {
    WordBlock block(kPulseBlockWords);
    if (channelOutput(cfg, ch) != kPulseOutput)
        return block;
    const PulseModeSet& mode = cfg.pulseMode[ch];
    const PulseProfile& profile = cfg.profile[ch];
    uint16_t modeByte = mode.locMode & 0xFF;
    if (mode.dataMode == 1)
        modeByte |= 0x02;
    if (mode.runMode <= 3)
        modeByte |= static_cast<uint16_t>((mode.runMode + 1) * 16);
    const uint16_t segments = mode.segCount <= 7 ? mode.segCount + 1 : 0;
    // With locMode 1, dataMode 1, runMode 2 and segCount 7 the word is 0x0833.
    block[0] = static_cast<uint16_t>((modeByte & 0xFF) | (segments << 8));
    block.putLong(1, profile.locPosition);
    block.putLong(3, profile.locSpeed);
    block[5] = static_cast<uint16_t>(profile.accTime);
    block[6] = static_cast<uint16_t>(profile.decTime);
    block[7] = static_cast<uint16_t>(profile.minSpeed);
    block.putLong(8, profile.maxSpeed);
    block[10] = static_cast<uint16_t>(profile.startSpeed);
    return block;
}

WordBlock encodePwmTimeBase(const PersistentConfig& cfg, int ch) {
    WordBlock block(1);
    if (channelOutput(cfg, ch) == kPwmOutput)
        block[0] = cfg.pwmTimeBase[ch];
    return block;
}

WordBlock encodePwmTiming(const PersistentConfig& cfg, int ch) {
    WordBlock block(2);
    if (channelOutput(cfg, ch) == kPwmOutput) {
        block[0] = cfg.pwmWidth[ch];
        block[1] = cfg.pwmPeriod[ch];
    }
    return block;
}

// Does not check the channel's mode; planWriteBlocks does that before calling.
WordBlock encodeSegmentTable(const PersistentConfig& cfg, int ch) {
    WordBlock block(kSegmentTableWords);
    for (int i = 0; i < 8; ++i) {
        block.putLong(4 * i, cfg.segPosition[ch][i]);
        block.putLong(4 * i + 2, cfg.segSpeed[ch][i]);
    }
    return block;
}

std::vector<WriteBlock> planWriteBlocks(const PersistentConfig& cfg, bool plcRunning) {
    namespace off = image_offset;
    using enum BlockContent;
    std::vector<WriteBlock> plan;
    // Enough for the longest plan: 8 fixed blocks, 2 for each channel and the end code make 13.
    plan.reserve(16);
    plan.push_back({off::kInputModes, encodeInputModes(cfg), inputModes});
    plan.push_back({off::kOutputModes, encodeOutputModes(cfg), outputModes});
    for (int pair = 0; pair < 2; ++pair)
        plan.push_back({off::filterWord(pair), encodeFilterWords(cfg, pair), filterWord, pair});
    for (int k = 0; k < 4; ++k)
        plan.push_back({off::counterBlock(k), encodeCounterBlock(cfg, k), counterBlock, k});
    for (int ch = 0; ch < 2; ++ch) {
        if (channelOutput(cfg, ch) == kPulseOutput) {
            plan.push_back({off::pulseBlock(ch), encodePulseBlock(cfg, ch), pulseBlock, ch});
        } else if (channelOutput(cfg, ch) == kPwmOutput) {
            plan.push_back({off::pwmTimeBase(ch), encodePwmTimeBase(cfg, ch), pwmTimeBase, ch});
            plan.push_back({off::pwmTiming(ch), encodePwmTiming(cfg, ch), pwmTiming, ch});
        }
    }
    // Segment tables follow the blocks of both channels and are sent only for run mode 2.
    for (int ch = 0; ch < 2; ++ch) {
        if (channelOutput(cfg, ch) == kPulseOutput && cfg.pulseMode[ch].runMode == 2) {
            plan.push_back({off::segmentTable(ch), encodeSegmentTable(cfg, ch), segmentTable, ch});
        }
    }
    // Stays last in the plan, behind all the settings.
    if (plcRunning)
        plan.push_back({off::kEndCodeWord, WordBlock{EndCode}, endCode});
    return plan;
}

// Leaves the filter and hold times in BCD, so convertDecodedTimes has to follow, with the result
// returned here.
DecodeResult decodeImageFields(const ModuleImage& image, PersistentConfig& cfg) {
    namespace off = image_offset;
    DecodeResult result;

    const uint16_t inputs = image.words[off::kInputModes];
    for (int k = 0; k < 4; ++k) {
        const uint32_t code = (inputs >> (4 * k)) & 0x0F;
        if (inputTakesCode(k, code))
            cfg.inputMode[k] = code;
    }
    const uint16_t outputs = image.words[off::kOutputModes];
    for (int k = 0; k < 4; ++k) {
        const uint32_t code = (outputs >> (4 * k)) & 0x0F;
        if (outputTakesCode(k, code))
            cfg.outputMode[k] = code;
    }

    for (int pair = 0; pair < 2; ++pair) {
        cfg.filterTime[2 * pair] = image.lowByte(off::filterWord(pair));
        cfg.filterTime[2 * pair + 1] = image.highByte(off::filterWord(pair));
    }

    for (int k = 0; k < 4; ++k) {
        if (!isCounterInput(cfg, k))
            continue;
        const int at = off::counterBlock(k);
        const uint8_t code = image.lowByte(at);
        cfg.countMode[k] = code & 0x01;
        if (cfg.inputMode[k] == kSinglePhaseCounter) {
            const int edge = (code >> 1) & 0x03;
            if (edge <= 2)
                cfg.activeEdge[k] = static_cast<uint16_t>(edge);
        } else {
            cfg.countRate[k / 2] = (code >> 3) & 0x01;
        }
        // The hold time is in the image only when bit 0 is set. The flag records that cfg now
        // holds BCD; without it, a plain 16 kept from before would be converted to 10.
        if (code & 0x01) {
            cfg.matchHoldTime[k] = image.words[at + 3];
            result.holdTimeRead[k] = true;
        }
        cfg.presetValue[k] = image.longAt(at + 1);
    }

    decodeChannel(image, 0, cfg);
    decodeChannel(image, 1, cfg);
    return result;
}

// Must run just once per decode: 0x25 becomes 25, and a second pass would read that as 0x19 and
// make it 19.
void convertDecodedTimes(PersistentConfig& cfg, const DecodeResult& result) {
    for (int k = 0; k < 4; ++k) {
        cfg.filterTime[k] = static_cast<uint16_t>(fromBcd(cfg.filterTime[k]));
        if (result.holdTimeRead[k]) {
            cfg.matchHoldTime[k] = static_cast<uint16_t>(fromBcd(cfg.matchHoldTime[k]));
        }
    }
}

void decodeImage(const ModuleImage& image, PersistentConfig& cfg) {
    convertDecodedTimes(cfg, decodeImageFields(image, cfg));
}

// A status word of 0x1280 means running, version 18.
StatusWords readStatusWords(const ModuleImage& image) {
    return {
        .running = (image.lowByte(image_offset::kStatus) & 0x80) != 0,
        .version = static_cast<uint8_t>(image.highByte(image_offset::kStatus) & 0x7F),
        .scanTime = image.words[image_offset::kScanTime],
        .maxScanTime = image.words[image_offset::kMaxScanTime],
    };
}

}  // namespace merix
