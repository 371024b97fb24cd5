/*
 * Scans profile text line by line and keeps the pairs of one section in a hash map under
 * lower-case keys. The free functions are layers over that class: a path is read into bytes, the
 * bytes are decoded, the text is parsed and one key is looked up. The encoding found while
 * decoding travels along with the text, because the length limit is counted in it. These one-off
 * lookups parse the text again on every call, so code that needs many keys builds one
 * ProfileSection and asks it repeatedly.
 */
#include "app/profile.h"

#include <algorithm>
#include <cstdint>

#include "app/platform.h"

namespace merix {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds A to Z only; bytes of non-ASCII characters must match exactly. Ranges of different length
// are unequal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Needs two characters, so a lone quotation mark stays, and so do unequal marks as in "a'. Blanks
// inside the marks survive, because callers trim before this step.
std::string_view removeEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

// Bytes of the UTF-8 character whose lead byte is `lead` (the text is valid UTF-8).
std::size_t utf8Length(uint8_t lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Cuts `value` after the last whole character within the byte limit, counting each character as
// the file stores it: its UTF-8 bytes, or one byte (ASCII) or two (any other) in GBK.
std::string_view cutToLimit(std::string_view value, TextEncoding source) {
    std::size_t fileBytes = 0;
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t n = utf8Length(static_cast<uint8_t>(value[i]));
        const std::size_t stored = source == TextEncoding::Utf8 ? n : (n == 1 ? 1 : 2);
        // The character that would pass the limit is dropped whole. After 998 ASCII bytes a GBK
        // character would make 1000, so the cut falls at 998; 333 three-byte UTF-8 characters make
        // exactly 999 and all stay.
        if (fileBytes + stored > kProfileValueMaxBytes)
            break;
        fileBytes += stored;
        i += n;
    }
    return value.substr(0, std::min(i, value.size()));
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), asciiLower);
    return out;
}

}  // namespace

ProfileSection::ProfileSection(std::string_view text, TextEncoding source,
                               std::string_view section) {
    section = trimBlanks(section);
    bool inSection = false;
    while (!text.empty()) {
        // Either character ends a line, so CR LF yields one extra empty line, which is skipped
        // below.
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (inSection)
                return;  // only the first such section counts
            line.remove_prefix(1);
            // Without a closing bracket the whole rest of the line is the name; text after the
            // bracket is ignored.
            inSection = equalsIgnoringCase(trimBlanks(line.substr(0, line.find(']'))), section);
            continue;
        }
        if (!inSection)
            continue;
        // Without '=' the position is npos, so the whole line becomes a key with an empty value.
        const std::size_t equals = line.find('=');
        const std::string_view value =
            equals == std::string_view::npos
                ? std::string_view{}
                : cutToLimit(removeEnclosingQuotes(trimBlanks(line.substr(equals + 1))), source);
        // The first line of a key decides, also when its value is empty.
        values_.try_emplace(lowerCase(trimBlanks(line.substr(0, equals))), value);
    }
}

// An empty value is stored but reported as none, so it still hides a later line with the same key.
std::optional<std::string> ProfileSection::value(std::string_view key) const {
    const auto it = values_.find(lowerCase(trimBlanks(key)));
    if (it == values_.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> findProfileValue(std::string_view text, TextEncoding source,
                                            std::string_view section, std::string_view key) {
    return ProfileSection(text, source, section).value(key);
}

std::optional<std::string> findProfileValueInBytes(std::string_view fileBytes,
                                                   std::string_view section, std::string_view key) {
    const DecodedText text = decodeText(fileBytes);
    return findProfileValue(text.utf8, text.source, section, key);
}

std::optional<DecodedText> readProfileFile(std::string_view storedPath) {
    // The limit goes to the reader, so an oversized file yields none before any decoding.
    const auto bytes = readFileBytes(storedPath, kProfileFileMaxBytes);
    if (!bytes)
        return std::nullopt;
    return decodeText(*bytes);
}

std::optional<std::string> readProfileString(std::string_view storedPath, std::string_view section,
                                             std::string_view key) {
    const auto text = readProfileFile(storedPath);
    if (!text)
        return std::nullopt;
    return findProfileValue(text->utf8, text->source, section, key);
}

std::string readProfileString(std::string_view storedPath, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    // The fallback is returned as given, neither trimmed nor cut.
    return readProfileString(storedPath, section, key).value_or(std::string(fallback));
}

}  // namespace merix
