#include "ferrum/merix_module.h"

#include <algorithm>
#include <array>

#include "ferrum/end_code.h"

namespace merix::ferrum {

namespace {

uint8_t nibble(uint16_t word, int index) {
    return uint8_t((word >> (4 * index)) & 0xF);
}

bool oneOf(uint8_t value, std::initializer_list<uint8_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Every 4-bit group a decimal digit (the module reads these words digit by digit).
bool isDigitCoded(uint32_t value, int groups) {
    for (int i = 0; i < groups; ++i) {
        if (((value >> (4 * i)) & 0xF) > 9)
            return false;
    }
    return true;
}

uint32_t dword(std::span<const uint16_t, kImageWords> b, int offset) {
    return uint32_t(b[offset]) | (uint32_t(b[offset + 1]) << 16);
}

// Function codes each input and output takes (the low nibble codes A, B, C, D / OUT0..OUT3).
constexpr std::array<std::initializer_list<uint8_t>, 4> kInputCodes{
    std::initializer_list<uint8_t>{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 2, 3}, {0, 1, 3, 4, 5}};
constexpr std::array<std::initializer_list<uint8_t>, 4> kOutputCodes{
    std::initializer_list<uint8_t>{0, 1, 2, 3, 4}, {0, 2, 3}, {0, 1, 2, 3, 4}, {0, 2, 3}};
constexpr std::array<const char*, 4> kInputNames{"A", "B", "C", "D"};
constexpr std::array<const char*, 4> kOutputNames{"OUT0", "OUT1", "OUT2", "OUT3"};

std::string checkCounter(std::span<const uint16_t, kImageWords> b, int input, uint8_t code) {
    const int offset = 8 + 4 * input;
    const uint8_t function = uint8_t(b[offset] & 0xFF);
    const std::string name = std::string("counter block ") + kInputNames[input];
    if ((b[offset] >> 8) != 0)
        return name + ": byte 1 is not 0";
    if (code == 1 && function > 5)
        return name + ": single-phase function code above 5";
    if (code == 2 && !oneOf(function, {0, 1, 8, 9}))
        return name + ": quadrature function code";
    const uint32_t preset = dword(b, offset + 1);
    if (preset != 0xFFFFFFFFu && !isDigitCoded(preset & 0x7FFFFFFFu, 8)) {
        return name + ": preset is not digit-coded";
    }
    if (!isDigitCoded(b[offset + 3], 4))
        return name + ": hold time is not digit-coded";
    return {};
}

std::string checkPulseBlock(std::span<const uint16_t, kImageWords> b, int channel) {
    const int offset = channel == 0 ? 24 : 36;
    const std::string name = "pulse block " + std::to_string(channel + 1);
    const uint8_t mode = uint8_t(b[offset] & 0xFF);
    const uint8_t segments = uint8_t(b[offset] >> 8);
    const uint8_t runMode = uint8_t(mode >> 4);
    if (runMode < 1 || runMode > 4)
        return name + ": run mode";
    if ((mode & 0x0C) != 0)
        return name + ": mode byte bits 2 and 3";
    if (segments > 8)
        return name + ": segment count above 8";
    if (runMode == 3 && segments == 0)
        return name + ": multi-segment run without segment count";
    return {};
}

std::string checkPwm(std::span<const uint16_t, kImageWords> b, int channel) {
    const int offset = channel == 0 ? 24 : 36;
    const std::string name = "PWM " + std::to_string(channel + 1);
    const uint16_t timeBase = b[offset];
    const uint16_t width = b[offset + 3];
    const uint16_t period = b[offset + 4];
    if (timeBase > 1)
        return name + ": time base";
    if (period < (timeBase == 0 ? 100 : 2))
        return name + ": period below the time base's least";
    if (width > period)
        return name + ": width longer than the period";
    return {};
}

}  // namespace

ConfigCheck checkConfiguration(std::span<const uint16_t, kImageWords> b) {
    std::array<uint8_t, 4> in{}, out{};
    for (int k = 0; k < 4; ++k) {
        in[k] = nibble(b[4], k);
        out[k] = nibble(b[5], k);
        if (!oneOf(in[k], kInputCodes[k])) {
            return {std::string("input ") + kInputNames[k] + ": function code " +
                    std::to_string(in[k])};
        }
        if (!oneOf(out[k], kOutputCodes[k])) {
            return {std::string("output ") + kOutputNames[k] + ": function code " +
                    std::to_string(out[k])};
        }
    }
    // Shared hardware: a quadrature counter takes its pair's second input, a pulse or PWM
    // channel its neighbour output, and the pulse channels share counter hardware with C and D.
    if (in[0] == 2 && in[1] != 0)
        return {"input B in use while A counts quadrature"};
    if (in[2] == 2 && in[3] != 0)
        return {"input D in use while C counts quadrature"};
    if ((out[0] == 1 || out[0] == 4) && out[1] != 0)
        return {"OUT1 in use beside channel 1"};
    if ((out[2] == 1 || out[2] == 4) && out[3] != 0)
        return {"OUT3 in use beside channel 2"};
    if (out[0] == 1 && (in[2] == 1 || in[2] == 2))
        return {"pulse channel 1 while input C counts"};
    if (out[2] == 1 && (in[2] == 2 || in[3] == 1)) {
        return {"pulse channel 2 while C counts quadrature or D counts"};
    }
    const uint16_t filters[2] = {b[6], b[7]};
    for (uint16_t word : filters) {
        if (!isDigitCoded(word, 4))
            return {"filter time is not digit-coded"};
    }
    for (int k = 0; k < 4; ++k) {
        const bool counter = in[k] == 1 || in[k] == 2;
        if (!counter)
            continue;
        if (std::string reason = checkCounter(b, k, in[k]); !reason.empty())
            return {reason};
    }
    for (int ch = 0; ch < 2; ++ch) {
        const uint8_t code = out[2 * ch];
        std::string reason;
        if (code == 1)
            reason = checkPulseBlock(b, ch);
        if (code == 4)
            reason = checkPwm(b, ch);
        if (!reason.empty())
            return {reason};
    }
    return {};
}

MerixModule::MerixModule(int slot, uint8_t version, uint32_t seed)
    : slot_(slot), version_(uint8_t(version & 0x7F)), rng_(seed == 0 ? 1 : seed) {}

std::span<uint16_t, kImageWords> MerixModule::block(std::span<uint16_t> rMemory) const {
    return rMemory.subspan(base_).first<kImageWords>();
}

void MerixModule::attach(std::span<uint16_t> rMemory, uint16_t base) {
    base_ = base;
    mapped_ = size_t(base) + kImageWords <= rMemory.size();
    accepted_ = false;
    lastRefusal_.clear();
    longestScanTime_ = 0;
    if (!mapped_) {
        lastRefusal_ = "block does not fit in R memory";
        return;
    }
    if (block(rMemory)[kEndCodeOffset] == kModuleEndCode)
        evaluate(rMemory);
}

void MerixModule::onEndCodeWritten(std::span<uint16_t> rMemory) {
    if (!mapped_)
        return;
    evaluate(rMemory);
}

void MerixModule::evaluate(std::span<uint16_t> rMemory) {
    const auto b = block(rMemory);
    if (b[kEndCodeOffset] != kModuleEndCode) {
        accepted_ = false;
        lastRefusal_ = "end code word does not hold the end code";
        return;
    }
    const ConfigCheck check = checkConfiguration(b);
    accepted_ = check.accepted();
    lastRefusal_ = check.reason;
    longestScanTime_ = 0;  // a fresh start measures its own longest scan
}

uint16_t MerixModule::nominalScanTime(std::span<uint16_t> rMemory) const {
    if (!accepted_)
        return 95;  // idle loop: no counters, no channels
    const auto b = block(rMemory);
    int micros = 140;
    for (int k = 0; k < 4; ++k) {
        const uint8_t in = nibble(b[4], k);
        if (in == 1)
            micros += 18;
        if (in == 2)
            micros += 30;
        if (in == 4 || in == 5)
            micros += 6;
    }
    for (int ch = 0; ch < 2; ++ch) {
        const uint8_t out = nibble(b[5], 2 * ch);
        if (out == 1)
            micros += 55;
        if (out == 4)
            micros += 20;
    }
    return uint16_t(micros);
}

void MerixModule::refreshStatus(std::span<uint16_t> rMemory, bool plcRunning) {
    if (!mapped_)
        return;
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

    const bool running = accepted_ && plcRunning;
    auto b = block(rMemory);
    b[0] = uint16_t((uint16_t(version_) << 8) | (running ? 0x80 : 0x00));
    b[2] = scanTime_;
    b[3] = longestScanTime_;
}

}  // namespace merix::ferrum
