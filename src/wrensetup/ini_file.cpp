/*
 * Sets one key of an INI file and keeps the rest of its text. writeString reads the file, passes
 * the text to setProfileString and replaces the file with the result. setProfileString walks the
 * lines until it can put the value in place; failing that, it adds the key at the end of the
 * section, or a new section at the end of the file.
 */
#include "wrensetup/ini_file.h"

#include <algorithm>
#include <vector>

#include "files/replace_file.h"
#include "wrensetup/posix_file.h"
#include "wrensetup/store_format.h"

namespace merix::wrensetup {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct Line {
    std::size_t begin;  // offset of the line in the file
    std::size_t end;    // offset after its text, before the line ending
    std::size_t next;   // offset of the following line
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t newline = file.find('\n', at);
        std::size_t next = newline == std::string_view::npos ? file.size() : newline + 1;
        std::size_t end = newline == std::string_view::npos ? file.size() : newline;
        if (end > at && file[end - 1] == '\r') {
            --end;
        }
        lines.push_back({at, end, next});
        at = next;
    }
    return lines;
}

// The first newline decides for the whole file; a file without one gets "\n".
std::string_view lineEndingOf(std::string_view file) {
    std::size_t newline = file.find('\n');
    return newline != std::string_view::npos && newline > 0 && file[newline - 1] == '\r' ? "\r\n"
                                                                                         : "\n";
}

// The section a line opens, if it is a section header.
bool sectionHeader(std::string_view text, std::string_view& name) {
    text = trim(text);
    if (text.empty() || text[0] != '[') {
        return false;
    }
    text.remove_prefix(1);
    // Text after the bracket is ignored; without a closing bracket the rest of the line is the
    // name.
    name = trim(text.substr(0, text.find(']')));
    return true;
}

}  // namespace

std::string setProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::string_view eol = lineEndingOf(file);
    const std::string_view wantedSection = trim(section);
    const std::string_view wantedKey = trim(key);
    const std::string newLine = std::string(key) + "=" + std::string(value) + std::string(eol);

    const std::vector<Line> lines = splitLines(file);
    bool inSection = false;
    bool found = false;
    std::size_t sectionEnd = 0;  // after the last line of the section that is not blank
    bool sectionEndHasEol = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::string_view text = file.substr(line.begin, line.end - line.begin);
        // With the mark left on, a header in the first line would not start with '[' and its
        // section would be missed. The output is cut from `file`, so the mark stays in it.
        if (i == 0 && text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        std::string_view name;
        if (sectionHeader(text, name)) {
            if (inSection) {
                break;  // only the first section of that name counts
            }
            inSection = sameRegistryName(name, wantedSection);
            found = found || inSection;
        } else if (inSection) {
            std::size_t equals = text.find('=');
            if (equals != std::string_view::npos &&
                sameRegistryName(trim(text.substr(0, equals)), wantedKey)) {
                // Measured from the start of the file, since `text` may begin after the byte order
                // mark. In "[a]\nk=1\n" the line of k begins at 4 and its '=' is at 1 within it,
                // so the value starts at 6.
                const auto valueStart =
                    static_cast<std::size_t>(text.data() - file.data()) + equals + 1;
                std::string out(file.substr(0, valueStart));
                out += value;
                // Resuming at line.end drops the whole old value, blanks included, but keeps the
                // line's own ending.
                out += file.substr(line.end);
                return out;
            }
        }
        // Blank lines do not move the end, so a new key goes above the gap before the next
        // section. The header itself counts, which places the first key of an empty section right
        // below it.
        if (inSection && !trim(text).empty()) {
            sectionEnd = line.next;
            sectionEndHasEol = line.next > line.end;
        }
    }

    std::string out;
    if (found) {
        out = file.substr(0, sectionEnd);
        // In "[a]\nk=1" the last line has end and next both at 7, so an ending must be added or
        // the new key would run on behind the 1.
        if (!sectionEndHasEol) {
            out += eol;
        }
        out += newLine;
        out += file.substr(sectionEnd);
        return out;
    }
    out = file;
    if (!out.empty() && out.back() != '\n') {
        out += eol;
    }
    // An empty file with section a, key k and value 1 becomes "[a]\nk=1\n".
    out += "[" + std::string(section) + "]" + std::string(eol) + newLine;
    return out;
}

bool FileIniWriter::writeString(const std::string& path, const std::string& section,
                                const std::string& key, const std::string& value) {
    if (path.empty()) {
        return false;
    }
    std::string file;
    // Only a failed read stops here; a missing file goes on as empty text and is created by the
    // replacement.
    if (readWholeFile(path, file, nullptr) == ReadStatus::Failed) {
        return false;
    }
    return files::replaceFile(path, setProfileString(file, section, key, value));
}

}  // namespace merix::wrensetup
