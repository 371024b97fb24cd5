/*
 * Converts between a Hive in memory and its line-based text, and finds keys and values by name.
 * Writing emits a header and then each key followed by its values, with the fields quoted and
 * escaped. Reading goes line by line, splits off the tag, decodes the fields and attaches a value
 * to the key read last, so the order of the records carries meaning. The lookups behind find also
 * serve the reader, which uses them to refuse names that differ in nothing but ASCII case.
 */
#include "wrensetup/store_format.h"

#include <algorithm>

namespace merix::wrensetup {

namespace {

constexpr std::string_view kHeader = "wrensetup-registry 1";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The quote and the percent sign are escaped because they end a field and start an escape. Bytes
// from 0x80 up pass unchanged, so UTF-8 text stays readable.
bool needsEscape(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '%' || byte == '"';
}

void appendQuoted(std::string& out, std::string_view field) {
    out += '"';
    for (char c : field) {
        // The unsigned cast keeps the shift below within 0 to 15 for bytes from 0x80 up. A zero
        // byte comes out as %00 and a percent sign as %25.
        auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Lower-case digits are accepted too, although appendQuoted writes upper case; -1 marks anything
// else.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads the quoted fields of one record after its tag; nullopt when they are malformed.
std::optional<std::vector<std::string>> parseFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Each round needs one blank and an opening quote, so the text passed in starts with the blank
    // after the tag. Empty text gives an empty list, not an error.
    while (at < line.size()) {
        if (line[at] != ' ' || at + 1 >= line.size() || line[at + 1] != '"') {
            return std::nullopt;
        }
        at += 2;
        std::string field;
        for (;;) {
            if (at >= line.size()) {
                return std::nullopt;
            }
            auto byte = static_cast<unsigned char>(line[at]);
            if (byte == '"') {
                ++at;
                break;
            }
            if (byte == '%') {
                // Both hex digits must lie inside the line, otherwise the lookups below would run
                // past its end.
                if (at + 2 >= line.size()) {
                    return std::nullopt;
                }
                int high = hexValue(line[at + 1]);
                int low = hexValue(line[at + 2]);
                if (high < 0 || low < 0) {
                    return std::nullopt;
                }
                // For %41 the digits are 4 and 1, which gives 65, the letter A.
                field += static_cast<char>(high * 16 + low);
                at += 3;
                continue;
            }
            // A raw control byte is refused, as appendQuoted would have escaped it. The quote and
            // the percent sign were handled above.
            if (needsEscape(byte)) {
                return std::nullopt;
            }
            field += line[at++];
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// One linear search for both keys and values; nameOf picks the text to compare.
template <typename Item, typename Name>
auto findByName(Item& items, std::string_view name, Name nameOf) {
    return std::find_if(items.begin(), items.end(),
                        [&](auto& item) { return sameRegistryName(nameOf(item), name); });
}

}  // namespace

bool sameRegistryName(std::string_view a, std::string_view b) {
    // Folds just A to Z, independent of the locale; other bytes must match exactly. Comparing the
    // sizes first keeps std::equal from reading past the end of b.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The result points into the vector, so adding or removing values can invalidate it.
StoredValue* StoredKey::find(std::string_view name) {
    auto it = findByName(values, name, [](const StoredValue& v) { return v.name; });
    return it == values.end() ? nullptr : &*it;
}

const StoredValue* StoredKey::find(std::string_view name) const {
    // The cast is sound because the other overload changes nothing, and the result is const again.
    return const_cast<StoredKey*>(this)->find(name);
}

StoredKey* Hive::find(std::string_view path) {
    auto it = findByName(keys, path, [](const StoredKey& k) { return k.path; });
    return it == keys.end() ? nullptr : &*it;
}

const StoredKey* Hive::find(std::string_view path) const {
    return const_cast<Hive*>(this)->find(path);
}

// Keys and values keep their order in memory, and each key line precedes its values, which
// parseHive relies on.
std::string serializeHive(const Hive& hive) {
    std::string out(kHeader);
    out += '\n';
    for (const StoredKey& key : hive.keys) {
        out += "key ";
        appendQuoted(out, key.path);
        out += '\n';
        for (const StoredValue& value : key.values) {
            out += "sz ";
            appendQuoted(out, value.name);
            out += ' ';
            appendQuoted(out, value.data);
            out += '\n';
        }
    }
    return out;
}

std::optional<Hive> parseHive(std::string_view text, std::string* error) {
    std::size_t lineNumber = 0;
    auto fail = [&](std::string_view what) -> std::optional<Hive> {
        if (error) {
            *error = "line " + std::to_string(lineNumber) + ": " + std::string(what);
        }
        return std::nullopt;
    };
    Hive hive;
    std::size_t at = 0;
    while (at < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', at);
        // Every line must end in LF, so a file cut off in its last line is refused instead of
        // being read as a shorter value.
        if (end == std::string_view::npos) {
            return fail("incomplete last line");
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (lineNumber == 1) {
            if (line != kHeader) {
                return fail("not a wrensetup registry file");
            }
            continue;
        }
        std::size_t tagEnd = line.find(' ');
        std::string_view tag = line.substr(0, tagEnd);
        // A line without a blank has no fields and falls through to the unknown record case, as
        // does an empty line.
        auto fields = parseFields(tagEnd == std::string_view::npos ? std::string_view()
                                                                   : line.substr(tagEnd));
        if (!fields) {
            return fail("malformed field");
        }
        if (tag == "key" && fields->size() == 1) {
            // find stops at the first match, so a second key of the same name would never be
            // reached.
            if (hive.find((*fields)[0])) {
                return fail("key listed twice");
            }
            hive.keys.push_back({std::move((*fields)[0]), {}});
        } else if (tag == "sz" && fields->size() == 2) {
            if (hive.keys.empty()) {
                return fail("value outside a key");
            }
            // The reference is used within this round alone; a later key record may move the
            // vector's elements.
            StoredKey& key = hive.keys.back();
            if (key.find((*fields)[0])) {
                return fail("value listed twice");
            }
            key.values.push_back({std::move((*fields)[0]), std::move((*fields)[1])});
        } else {
            return fail("unknown record");
        }
    }
    // Empty text never enters the loop, so the missing header has to be caught here.
    if (lineNumber == 0) {
        return fail("empty file");
    }
    return hive;
}

}  // namespace merix::wrensetup
