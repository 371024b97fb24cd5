// The function codes of the inputs and outputs, and which position takes which code. The binary
// file, the module image and its decoder all keep exactly these codes.
#pragma once

#include <cstdint>

#include "config/module_config.h"

namespace merix {

// The function codes of inputMode[k]; the record holds them as plain 32-bit values.
enum class InputMode : uint32_t {
    Unassigned = 0,
    SinglePhaseCounter = 1,  // any input (counter channels 1 to 4)
    QuadratureCounter = 2,   // A (taking B) and C (taking D) only
    PlainInput = 3,
    InterruptInput = 4,     // B (pulse channel 1) and D (pulse channel 2)
    CounterResetInput = 5,  // D only
};

// The function codes of outputMode[k].
enum class OutputMode : uint32_t {
    Unassigned = 0,
    PulseOutput = 1,  // OUT0 for channel 1, OUT2 for channel 2, each taking its neighbour
    MatchOutput = 2,
    PlainOutput = 3,
    PwmOutput = 4,  // OUT0 and OUT2
};

constexpr uint32_t toCode(InputMode mode) {
    return static_cast<uint32_t>(mode);
}
constexpr uint32_t toCode(OutputMode mode) {
    return static_cast<uint32_t>(mode);
}

// The codes the encoders and decoders name most.
inline constexpr uint32_t kSinglePhaseCounter = toCode(InputMode::SinglePhaseCounter);
inline constexpr uint32_t kQuadratureCounter = toCode(InputMode::QuadratureCounter);
inline constexpr uint32_t kPulseOutput = toCode(OutputMode::PulseOutput);
inline constexpr uint32_t kPwmOutput = toCode(OutputMode::PwmOutput);

// Input k (0..3 for A..D) takes: A and C 0..3; B 0, 1, 3, 4; D 0, 1, 3, 4, 5.
constexpr bool inputTakesCode(int k, uint32_t code) {
    if (k % 2 == 0)
        return code <= 3;
    return code == 0 || code == 1 || code == 3 || code == 4 || (k == 3 && code == 5);
}

// Output k (0..3 for OUT0..OUT3) takes: OUT0 and OUT2 0..4; OUT1 and OUT3 0, 2, 3.
constexpr bool outputTakesCode(int k, uint32_t code) {
    if (k % 2 == 0)
        return code <= 4;
    return code == 0 || code == 2 || code == 3;
}

// Whether input k counts: single-phase on any input, quadrature on A and C.
constexpr bool isCounterInput(const PersistentConfig& config, int k) {
    const uint32_t code = config.inputMode[k];
    return code == kSinglePhaseCounter || (k % 2 == 0 && code == kQuadratureCounter);
}

// The output code of pulse or PWM channel ch (0 for OUT0, 1 for OUT2).
constexpr uint32_t channelOutput(const PersistentConfig& config, int ch) {
    return config.outputMode[2 * ch];
}

}  // namespace merix
