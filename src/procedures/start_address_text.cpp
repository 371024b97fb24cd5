/*
 * Converts a 16-bit start address to octal text and back.
 */
#include "procedures/start_address_text.h"

namespace merix {

std::string startAddressText(uint16_t address) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (address & 7)));
        address = static_cast<uint16_t>(address >> 3);
    } while (address != 0);
    return digits;
}

// Reads from the right and stops at the first character that is no octal digit: "R3400" gives
// 1792, empty text 0.
int64_t startAddressValue(const std::string& text) {
    int64_t value = 0;
    int64_t weight = 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '7') {
            value += (c - '0') * weight;
            weight *= 8;
            // Ends the loop after fourteen digits, before weight or value could overflow.
            if (weight > (int64_t{1} << 40))
                break;
        } else {
            if (c == '-' && i == 0)
                return -value;
            break;
        }
    }
    return value;
}

}  // namespace merix
