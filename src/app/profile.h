// Reading profile (INI) files the way the platform's profile functions do: sections and keys
// matched without regard to case, blanks around names and values trimmed, one pair of enclosing
// quotation marks removed, values cut to 999 bytes, no escapes (a value is one line). The first
// section of the requested name is the one searched, and its first line with the key decides.
// A key with an empty value counts as missing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/text_encoding.h"

namespace merix {

// The platform's lookups read through a 1000-byte buffer: at most 999 bytes of a value are used.
inline constexpr std::size_t kProfileValueMaxBytes = 999;
// A settings or language file larger than this counts as missing (its keys fall back to their
// defaults), so a wrong or damaged file cannot make every lookup read megabytes.
inline constexpr std::size_t kProfileFileMaxBytes = 1024 * 1024;

// The keys and values of one section of profile text already decoded to UTF-8, for many
// lookups from one read. `source` is the file's own encoding (see findProfileValue).
class ProfileSection {
  public:
    ProfileSection() = default;  // no section: every key missing
    ProfileSection(std::string_view utf8Text, TextEncoding source, std::string_view section);

    std::optional<std::string> value(std::string_view key) const;

  private:
    // Lower-case key -> value of its first line; empty for a line without value or '='.
    std::unordered_map<std::string, std::string> values_;
};

// A profile file read and decoded once, for many lookups; none when it cannot be read or is
// larger than kProfileFileMaxBytes. Throws TextConversionError when a GBK file meets a system
// without a GBK converter.
std::optional<DecodedText> readProfileFile(std::string_view storedPath);

// The value of `key` in `section` of profile text already decoded to UTF-8. `source` is the
// file's own encoding, in which the 999 bytes are counted (the cut falls between characters).
std::optional<std::string> findProfileValue(std::string_view utf8Text, TextEncoding source,
                                            std::string_view section, std::string_view key);

// The same on a file's raw bytes (UTF-8 with or without a byte order mark, or GBK).
std::optional<std::string> findProfileValueInBytes(std::string_view fileBytes,
                                                   std::string_view section, std::string_view key);

// The same on a file given in stored form, read afresh on every call. A file that cannot be read
// or is larger than kProfileFileMaxBytes has every key missing.
std::optional<std::string> readProfileString(std::string_view storedPath, std::string_view section,
                                             std::string_view key);
std::string readProfileString(std::string_view storedPath, std::string_view section,
                              std::string_view key, std::string_view fallback);

}  // namespace merix
