// The start address edits show and take addresses as octal R addresses (R3200 is 1664).
#pragma once

#include <cstdint>
#include <string>

namespace merix {

// The edit's text for an address: its octal digits.
std::string startAddressText(uint16_t address);
// The value of an edit's text as the octal edit reads it; "---" and other text that is no octal
// number read as 0, a leading minus sign negates.
int64_t startAddressValue(const std::string& text);

}  // namespace merix
