// Digit-coded words (one decimal digit per four bits, least significant digit lowest) and the
// decimal text conversion that the text file and the edit fields share.
#pragma once

#include <cstdint>
#include <string_view>

namespace merix {

// Decimal digits of `value`, four bits each, least significant digit lowest (1234 -> 0x1234).
// Digits above the eighth do not fit and are dropped.
uint32_t toBcd(uint32_t value);

// The inverse over eight 4-bit groups, each group taken as one digit of its own value, so a group
// above 9 is not rejected (0x1A -> 1 * 10 + 10 = 20).
uint32_t fromBcd(uint32_t value);

// A text's leading decimal number as the C library reads an int: leading white space, an optional
// sign, then digits up to the first other character; no digits give 0, a number beyond the 32-bit
// range saturates.
int32_t leadingDecimal(std::string_view text);

}  // namespace merix
