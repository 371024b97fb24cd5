/*
 * Converts between plain integers and digit-coded words one decimal digit per step, and reads a
 * signed 32-bit number from the front of a text, clamping as it goes.
 */
#include "config/digit_code.h"

#include <climits>

namespace merix {

uint32_t toBcd(uint32_t value) {
    uint32_t result = 0;
    for (int shift = 0; value != 0 && shift < 32; shift += 4, value /= 10) {
        result |= (value % 10) << shift;
    }
    return result;
}

uint32_t fromBcd(uint32_t value) {
    uint32_t result = 0;
    uint32_t scale = 1;
    // Even eight groups of 15 sum to 166666665, so the result stays inside 32 bits.
    for (int group = 0; group < 8; ++group, value >>= 4, scale *= 10) {
        result += (value & 0x0F) * scale;
    }
    return result;
}

int32_t leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // One past INT32_MAX, so that "-2147483648" is reachable. Clamping at each digit keeps the
    // 64-bit product from overflowing on long input.
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    if (negative)
        return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}

}  // namespace merix
