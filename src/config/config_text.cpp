/*
 * Converts the persistent fields to and from the text file by walking the shared field table in
 * order. Writing adds section headings between entries; reading skips them, as it looks just for
 * "=" and the ";" after it. Reading first finds all values, then converts them into a copy, and
 * stores that copy last.
 */
#include "config/config_text.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "config/config_fields.h"
#include "config/digit_code.h"

namespace merix {
namespace {

#define SEPARATOR "--------------------------------------------------\r\n"

// Lines that precede an entry (0-based index), and the trailer after the last one.
struct SectionHeading {
    std::size_t beforeEntry;
    std::string_view lines;
};

// Keep beforeEntry ascending: the writer moves through this list once, and an entry out of order
// would hold back itself and all later headings. Indexes are zero-based, so 4 stands before entry
// 005. A heading must not contain "=", which the reader would take for the start of a value.
constexpr std::array<SectionHeading, 9> kHeadings{{
    {0, " MERIX CONFIG FILE \r\n" SEPARATOR " InputMode Config \r\n"},
    {4, SEPARATOR " OutputMode Config \r\n"},
    {8, SEPARATOR " Pulse OutputA Config \r\n"},
    {15, SEPARATOR " Pulse OutputC Config \r\n"},
    {22, SEPARATOR " PulseOutput Mode Config \r\n"},
    {30, SEPARATOR " Input Config \r\n"},
    {52, SEPARATOR " PWM Output Config \r\n"},
    {58, SEPARATOR "\r\n Mult-Segment config\r\n"},
    {74, "\r\n"},
}};

constexpr std::string_view kTrailer = SEPARATOR "****ORB****";

#undef SEPARATOR

// Digit-coded values print as bare hex without prefix or leading zeros, so 0x00012500 becomes
// "12500" and reads as a decimal number.
void appendValue(std::string& text, const ConfigField& field, uint32_t value) {
    char buffer[16];
    std::to_chars_result r;
    if (field.form == FieldForm::digitCoded) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    } else if (field.printsSigned()) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int32_t>(value));
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    text.append(buffer, r.ptr);
}

}  // namespace

std::string formatConfigText(const PersistentConfig& config) {
    std::string text;
    text.reserve(4096);
    const auto fields = configFields();
    auto heading = kHeadings.begin();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (heading != kHeadings.end() && heading->beforeEntry == i)
            text += (heading++)->lines;
        text += fields[i].textLabel;
        appendValue(text, fields[i], fields[i].read(config));
        text += ";\r\n";
    }
    text += kTrailer;
    return text;
}

bool parseConfigText(ModuleConfig& config, std::string_view text) {
    text = text.substr(0, text.find('\0'));

    std::array<std::string_view, kConfigFieldCount> values;
    std::size_t position = 0;
    for (std::string_view& value : values) {
        const std::size_t equals = text.find('=', position);
        if (equals == std::string_view::npos)
            return false;
        const std::size_t semicolon = text.find(';', equals + 1);
        if (semicolon == std::string_view::npos)
            return false;
        value = text.substr(equals + 1, semicolon - equals - 1);
        // The next search starts at the semicolon, so a second "=" inside a value is ignored.
        position = semicolon;
    }

    PersistentConfig loaded = config.persistent();
    const auto fields = configFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ConfigField& field = fields[i];
        field.write(loaded, static_cast<uint32_t>(leadingDecimal(values[i])));
        // Packs the decimal number back into digits: "12500" is first stored as 12500, then as
        // 0x12500. Reading it back through the field means toBcd sees the number already cut to
        // the field's width.
        if (field.form == FieldForm::digitCoded)
            field.write(loaded, toBcd(field.read(loaded)));
    }
    config.persistent() = loaded;
    return true;
}

}  // namespace merix
