// Conversions between GBK (the Chinese ANSI code page of the files the program shares with its
// platform) and UTF-8 (every string inside the program), and detection of a text file's encoding.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace merix {

// The platform offers no GBK converter (on POSIX: iconv without its GBK module). Texts would
// silently come out empty without it, so every conversion that needs it throws this instead.
class TextConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// GBK bytes to UTF-8. A byte sequence that is no GBK character becomes U+FFFD. Pure ASCII needs
// no converter; anything else throws TextConversionError when the platform has none.
std::string gbkToUtf8(std::string_view gbk);
// UTF-8 to GBK. A character GBK cannot hold, or a byte that is no UTF-8, becomes '?'. Throws
// TextConversionError like gbkToUtf8.
std::string utf8ToGbk(std::string_view utf8);

// Test hook: the name under which the GBK converter is opened ("GBK"); a test names one that
// does not exist to see the failure.
void setGbkConverterName(std::string_view name);

// Bytes that the GBK converter reads without a single invalid or unassigned sequence. Throws
// TextConversionError like gbkToUtf8 (pure ASCII needs no converter and is valid).
bool isValidGbk(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

enum class TextEncoding { Utf8, Gbk };

struct DecodedText {
    std::string utf8;  // always valid UTF-8, without a byte order mark
    TextEncoding source = TextEncoding::Utf8;
};

// A text file as UTF-8. The files the program shares with its platform are GBK (the Chinese ANSI
// code page), and many GBK texts are valid UTF-8 as well ("一一" in GBK reads "һһ" as UTF-8),
// so the rule puts GBK first:
//   1. a UTF-8 byte order mark: UTF-8 (invalid sequences become U+FFFD);
//   2. otherwise bytes that are valid GBK: GBK (so every file written as GBK reads correctly);
//   3. otherwise bytes that are valid UTF-8: UTF-8;
//   4. otherwise GBK, with U+FFFD for what is no GBK character.
// A UTF-8 file without a byte order mark may therefore read as GBK; save UTF-8 with one.
DecodedText decodeText(std::string_view bytes);

}  // namespace merix
