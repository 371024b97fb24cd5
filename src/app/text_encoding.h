// Conversions between GBK (the Chinese ANSI code page of the files the program shares with its
// platform) and UTF-8 (every string inside the program), and detection of a text file's encoding.
#pragma once

#include <string>
#include <string_view>

namespace merix {

// GBK bytes to UTF-8. A byte sequence that is no GBK character becomes U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// UTF-8 to GBK. A character GBK cannot hold, or a byte that is no UTF-8, becomes '?'.
std::string utf8ToGbk(std::string_view utf8);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

enum class TextEncoding { Utf8, Gbk };

struct DecodedText {
    std::string utf8;  // always valid UTF-8, without a byte order mark
    TextEncoding source = TextEncoding::Utf8;
};

// A text file as UTF-8: with a byte order mark or valid throughout it is UTF-8, otherwise GBK.
DecodedText decodeText(std::string_view bytes);

}  // namespace merix
