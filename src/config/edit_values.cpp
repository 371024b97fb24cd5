#include "config/edit_values.h"

#include <charconv>
#include <cstdint>

#include "config/digit_code.h"
#include "config/module_config.h"

namespace merix {

namespace {

// The text's characters as code points; a byte that is no UTF-8 counts as one character.
std::u32string characters(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (n == 1 || i + n > text.size()) {
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t cp = lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::size_t characterCount(std::string_view text) {
    return characters(text).size();
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool startsWithThreeMinusSigns(std::string_view text) {
    return text.starts_with("---");
}

std::string toText(uint32_t value, int base) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    return std::string(buffer, result.ptr);
}

}  // namespace

namespace digit_edit {

uint32_t getValue(std::string_view text) {
    if (text.empty())
        return 0;
    if (startsWithThreeMinusSigns(text))
        return EmptyValue;
    const uint32_t n = static_cast<uint32_t>(leadingDecimal(text)) & 0x7FFFFF;
    return toBcd(n);
}

// The seven digits of the value; bit 31 (a segment's direction) is not shown. Masking the
// digit-coded word to 23 bits instead would drop its seventh digit and the top bit of its sixth,
// so a stored position of 1000000 would show as 0 and one of 800000 as 0 too.
std::string setValue(uint32_t value) {
    return value == EmptyValue ? "0" : toText(value & 0x0FFFFFFF, 16);
}

bool acceptsChar(std::string_view text, char32_t ch) {
    if (ch == kBackspace || ch == U'.')
        return true;
    if (characterCount(text) >= 7)
        return false;
    return isDigit(ch);
}

}  // namespace digit_edit

namespace signed_digit_edit {

EditValue getValue(std::string_view text) {
    if (text.empty())
        return {};
    if (startsWithThreeMinusSigns(text))
        return {EmptyValue, std::nullopt};
    const std::u32string chars = characters(text);
    const bool negative = chars.front() == U'-';
    const std::size_t first = negative ? 1 : 0;
    uint32_t value = 0;
    for (std::size_t p = 0; p < chars.size() - first; ++p) {
        const char32_t c = chars[chars.size() - 1 - p];
        if (!isDigit(c)) {
            if (negative)
                return {0, msg::kBadNumberFormat};
            continue;  // takes its position, adds nothing
        }
        if (p < 8)
            value += static_cast<uint32_t>(c - U'0') << (4 * p);
    }
    return {negative ? (value | 0x80000000u) : value, std::nullopt};
}

std::string setValue(uint32_t value) {
    if (value == EmptyValue)
        return "0";
    if (value >= 0x80000000u)
        return "-" + toText(value & 0x0FFFFFFF, 16);
    return toText(value, 16);
}

bool acceptsChar(std::string_view text, char32_t ch, std::size_t position) {
    if (ch == kBackspace || ch == U'.')
        return true;
    const bool signedText = text.starts_with('-') || (ch == U'-' && position == 0);
    if (characterCount(text) >= (signedText ? 8u : 7u))
        return false;
    return isDigit(ch) || ch == U'-';
}

std::optional<int> messageAfterInsert(std::string_view text, char32_t ch) {
    if (!isDigit(ch) && ch != U'-')
        return std::nullopt;
    if (text.find('-', 1) == std::string_view::npos)
        return std::nullopt;
    return msg::kMinusNotFirst;
}

}  // namespace signed_digit_edit

namespace octal_edit {

std::optional<int32_t> getValue(std::string_view text) {
    const std::u32string chars = characters(text);
    uint64_t value = 0;
    for (std::size_t p = 0; p < chars.size(); ++p) {
        const std::size_t index = chars.size() - 1 - p;
        const char32_t c = chars[index];
        if (c >= U'0' && c <= U'7') {
            if (c == U'0')
                continue;
            if (p > 10)  // 8^11 alone is beyond 32 bits
                return std::nullopt;
            value += static_cast<uint64_t>(c - U'0') << (3 * p);
            if (value > UINT32_MAX)
                return std::nullopt;
        } else {
            if (c == U'-' && index == 0)
                value = 0u - value;
            break;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string setValue(int32_t value) {
    return toText(static_cast<uint32_t>(value), 8);
}

bool acceptsChar(std::string_view text, char32_t ch) {
    if (ch == kBackspace)
        return true;
    if (characterCount(text) > 10)
        return false;
    return (ch >= U'0' && ch <= U'7') || ch == U'.';
}

}  // namespace octal_edit

}  // namespace merix
