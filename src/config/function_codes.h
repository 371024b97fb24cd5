// The function codes of the inputs and outputs, and which position takes which code. The binary
// file, the module image and its decoder all keep exactly these codes.
#pragma once

#include <cstdint>

#include "config/module_config.h"

namespace merix {

// inputMode values.
inline constexpr uint32_t kSinglePhaseCounter = 1;
inline constexpr uint32_t kQuadratureCounter = 2;  // A (taking B) and C (taking D) only

// outputMode values.
inline constexpr uint32_t kPulseOutput = 1;  // OUT0 for channel 1, OUT2 for channel 2
inline constexpr uint32_t kPwmOutput = 4;    // the same two outputs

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
