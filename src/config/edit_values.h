// Value logic of the three filtered edit fields: the text <-> value conversions and the filter
// applied to each typed character. A check returns the id of the message to show (ids of
// resources/message_ids.h), and the widgets show its text from the text service; nothing in this
// file shows anything itself. Texts are UTF-8; lengths and positions count characters.
//
//   digit_edit         unsigned decimal of up to seven digits, held digit-coded (1234 is 0x1234)
//   signed_digit_edit  the same with an optional leading minus sign, bit 31 as the sign
//   octal_edit         an octal number, held as its plain value (slot start addresses)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resources/message_ids.h"

namespace merix {

inline constexpr char32_t kBackspace = 8;

// A value read from a field's text, with the id of the message the field shows while reading it,
// if any (shown in a box with an OK button).
struct EditValue {
    uint32_t value = 0;
    std::optional<int> messageId;
    bool operator==(const EditValue&) const = default;
};

namespace digit_edit {
// Empty text 0; three leading minus signs EmptyValue; otherwise the leading decimal number (blanks
// and a sign allowed before it), cut to its low 23 bits, digit-coded.
uint32_t getValue(std::string_view text);
// EmptyValue shows "0"; any other value its seven digits (low 28 bits) in lower-case hexadecimal,
// without the sign or direction bit.
std::string setValue(uint32_t value);
// Whether a typed character goes in, judged on the text before it is inserted.
bool acceptsChar(std::string_view text, char32_t ch);
}  // namespace digit_edit

namespace signed_digit_edit {
// Empty text 0; three leading minus signs EmptyValue. Without a minus sign every character counts
// from the right, a digit adding digit * 16^position, anything else only taking its position.
// With one, the rest must be digits: a non-digit gives 0 and msg::kBadNumberFormat.
EditValue getValue(std::string_view text);
// EmptyValue shows "0"; 0x80000000..0xFFFFFFFE "-" and the low 28 bits; others as they are.
std::string setValue(uint32_t value);
// Seven characters at most, or eight when the eighth makes a leading minus sign (the text starts
// with "-", or a "-" goes in at position 0): a value of eight digits has no room beside the sign
// bit. `position` is where the character goes in, counted in characters; npos means the end.
bool acceptsChar(std::string_view text, char32_t ch, std::size_t position = std::string_view::npos);
// After an accepted digit or minus sign went in: msg::kMinusNotFirst when the text holds a minus
// sign after its first position. The text stays as it is.
std::optional<int> messageAfterInsert(std::string_view text, char32_t ch);
}  // namespace signed_digit_edit

namespace octal_edit {
// Octal digits from the right; a minus sign as the very first character negates; any other
// character ends the scan, leaving the value of the digits to its right. Empty text 0. None when
// the digits are worth more than 32 bits hold ("40000003200"), so a check refuses such a text
// instead of taking what is left of it after the cut.
std::optional<int32_t> getValue(std::string_view text);
// The value in octal as an unsigned 32-bit number (-1 shows 37777777777).
std::string setValue(int32_t value);
bool acceptsChar(std::string_view text, char32_t ch);
}  // namespace octal_edit

}  // namespace merix
