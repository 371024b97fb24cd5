/*
 * Decides how a text file is encoded and converts between GBK and UTF-8, with the system's code
 * page functions on Windows and iconv elsewhere. Both branches offer the same three GBK functions,
 * which answer pure ASCII without touching a converter. The UTF-8 check and repair are
 * hand-written on one sequence scanner and need no converter. The converter's name is process-wide
 * state, read again at each conversion.
 */
#include "app/text_encoding.h"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace merix {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s) {
    // The text must not be empty, as the lead byte is read without a check.
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < s.size() && (byte(i) & 0xC0) == 0x80;
    };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms of
    // ASCII.
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return continuation(1) ? 2 : 0;
    if (lead < 0xF0) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0;  // overlong
        if (lead == 0xED && byte(1) >= 0xA0)
            return 0;  // surrogate
        return 3;
    }
    if (lead < 0xF5) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0;  // overlong
        if (lead == 0xF4 && byte(1) >= 0x90)
            return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool isAscii(std::string_view bytes) {
    return std::ranges::all_of(bytes, [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::string& gbkConverterName() {
    static std::string name = "GBK";
    return name;
}

[[noreturn]] void throwNoConverter() {
    throw TextConversionError("no GBK text converter (\"" + gbkConverterName() +
                              "\") on this system");
}

#ifdef _WIN32

// Code page 936 is GBK; a test that names another converter gets one that does not exist.
UINT gbkCodePage() {
    return gbkConverterName() == "GBK" ? 936 : 0xFFFF;
}

// Asks for the length first, then fills a string of that size. Empty input returns early, because
// the system call gives 0 for it, which would be taken for a missing converter.
std::wstring toWide(UINT codePage, std::string_view in) {
    if (in.empty())
        return {};
    const int n =
        MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n == 0)
        throwNoConverter();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n);
    return out;
}

std::string fromWide(UINT codePage, std::wstring_view in) {
    if (in.empty())
        return {};
    // The system call rejects a replacement character for UTF-8, so one is passed for GBK only.
    const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
    const int n = WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr,
                                      0, fallback, nullptr);
    if (n == 0)
        throwNoConverter();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n,
                        fallback, nullptr);
    return out;
}

#else

// One conversion with iconv; `onInvalid` decides what an unconvertible input sequence becomes
// and how many input bytes it takes.
template <typename OnInvalid>
std::string convert(const char* to, const char* from, std::string_view in, OnInvalid onInvalid) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throwNoConverter();
    // Two GBK bytes often become three UTF-8 bytes: 100 bytes reserve 154. It is only a hint, as
    // the string can still grow.
    out.reserve(in.size() * 3 / 2 + 4);
    char buffer[1024];
    std::size_t pos = 0;
    while (pos < in.size()) {
        char* inPtr = const_cast<char*>(in.data() + pos);
        std::size_t inLeft = in.size() - pos;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Saved at once, since the append below may change errno.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // What iconv consumed counts even when it stopped early, and its output was kept above, so
        // the next pass starts exactly at the unread byte.
        pos = in.size() - inLeft;
        // E2BIG only means the buffer is full; the next pass continues with it emptied.
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        // EILSEQ (not convertible) or EINVAL (cut off at the end).
        const auto [text, length] = onInvalid(in.substr(pos));
        out.append(text);
        // The length must be at least 1, or the loop would meet the same bytes for ever.
        pos += length;
        // Puts the converter back into its initial state before it goes on behind the skipped
        // bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

#endif

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Replaces byte by byte: E4 B8 followed by 'A' gives two U+FFFD and then the 'A', so a cut-off
// character never swallows the valid one after it.
std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes.substr(i));
        if (n == 0) {
            out.append(kReplacement);
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

#ifdef _WIN32

std::string gbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk))
        return std::string(gbk);
    // Goes through UTF-16, as the system converts only to and from that.
    return fromWide(CP_UTF8, toWide(gbkCodePage(), gbk));
}

bool isValidGbk(std::string_view bytes) {
    if (isAscii(bytes))
        return true;
    const UINT codePage = gbkCodePage();
    // Checked first, because the call below also returns 0 for an unknown code page, which would
    // read as "not GBK".
    if (!IsValidCodePage(codePage))
        throwNoConverter();
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), nullptr, 0) != 0;
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    // Repairing first turns bad bytes into U+FFFD, which GBK lacks, so they end up as '?'.
    return fromWide(gbkCodePage(), toWide(CP_UTF8, sanitizeUtf8(utf8)));
}

#else

std::string gbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk))
        return std::string(gbk);
    // Skips a single byte, so the byte after a bad lead byte is judged again on its own.
    return convert("UTF-8", gbkConverterName().c_str(), gbk, [](std::string_view) {
        return std::pair{kReplacement, std::size_t{1}};
    });
}

bool isValidGbk(std::string_view bytes) {
    if (isAscii(bytes))
        return true;
    bool valid = true;
    // The converted text is dropped; only whether the handler ran matters. Taking the whole rest
    // ends the loop at the first bad sequence.
    convert("UTF-8", gbkConverterName().c_str(), bytes, [&](std::string_view rest) {
        valid = false;
        return std::pair{std::string_view{}, rest.size()};  // nothing more to learn
    });
    return valid;
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    return convert(gbkConverterName().c_str(), "UTF-8", utf8, [](std::string_view rest) {
        // A valid character is skipped whole, so a four-byte one that GBK lacks gives one '?', not
        // four; an invalid byte is skipped alone.
        const std::size_t n = utf8SequenceLength(rest);
        return std::pair{std::string_view{"?"}, n == 0 ? std::size_t{1} : n};
    });
}

#endif

void setGbkConverterName(std::string_view name) {
    gbkConverterName() = std::string(name);
}

DecodedText decodeText(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark))
        return {sanitizeUtf8(bytes.substr(kByteOrderMark.size())), TextEncoding::Utf8};
    // The GBK test runs first, so without a byte order mark even valid UTF-8 needs the converter
    // as soon as it holds a non-ASCII byte. Pure ASCII passes as GBK, and its source is reported
    // as such.
    if (!isValidGbk(bytes) && isValidUtf8(bytes))
        return {std::string(bytes), TextEncoding::Utf8};
    return {gbkToUtf8(bytes), TextEncoding::Gbk};
}

}  // namespace merix
