/*
 * Parses the text of a batch plan into entries, stopping at the first line that is wrong.
 * parsePlan cuts the text into lines and counts them, splitFields breaks a line into fields, and
 * the checks on link, slot and file follow in that order. Errors come back as values with their
 * line number, and no partial list is returned.
 */
#include "commissioning/plan.h"

#include <algorithm>
#include <optional>

namespace merix::plan {

namespace {

// The carriage return counts as blank, so plans with CRLF line ends parse alike.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The fields of one line, or the reason it has none that can be read.
std::variant<std::vector<std::string>, std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        // A comment or blank line returns no fields, which parsePlan skips.
        if (i >= line.size() || line[i] == '#')
            return fields;
        std::string field;
        // A quote opens a quoted field just at its start; further inside a bare field it is an
        // ordinary character.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash before other characters is kept as it stands.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    field += line[i++];
                else
                    field += c;
            }
            if (!closed)
                return std::string("a quote is not closed");
            if (i < line.size() && !isBlank(line[i]) && line[i] != '#')
                return std::string("a quoted field runs into other text");
        } else {
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#')
                field += line[i++];
        }
        // A pair of quotes with nothing inside adds an empty field, which is why parsePlan tests
        // link and file for emptiness.
        fields.push_back(std::move(field));
    }
}

// Nine digits reach 999999999 at most, which fits uint32_t and keeps stoul from throwing. "0" and
// "07" are taken as names, which leaves 0 free to mark a name.
std::optional<uint32_t> linkNumberOf(const std::string& text) {
    if (text.empty() || text.size() > 9 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return uint32_t(std::stoul(text));
}

}  // namespace

std::variant<std::vector<PlanEntry>, PlanError> parsePlan(std::string_view text,
                                                          const std::filesystem::path& folder) {
    std::vector<PlanEntry> entries;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further line break, end becomes text.size() and start passes it, which ends
        // the loop. Text ending in a line break yields one more, empty line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        auto split = splitFields(line);
        if (auto* why = std::get_if<std::string>(&split))
            return PlanError{number, *why};
        const auto& fields = std::get<std::vector<std::string>>(split);
        if (fields.empty())
            continue;
        if (fields.size() != 3) {
            return PlanError{number, "expected LINK SLOT FILE, found " +
                                         std::to_string(fields.size()) + " field(s)"};
        }
        PlanEntry entry;
        entry.line = number;
        entry.link = fields[0];
        if (entry.link.empty())
            return PlanError{number, "empty link"};
        entry.linkNumber = linkNumberOf(entry.link).value_or(0);
        // The length is tested first, so "12" and an empty field are refused before the digit is
        // read.
        if (fields[1].size() != 1 || fields[1][0] < '0' || fields[1][0] > '3')
            return PlanError{number, "bad slot '" + fields[1] + "' (0 to 3)"};
        entry.slot = fields[1][0] - '0';
        if (fields[2].empty())
            return PlanError{number, "empty file name"};
        const std::filesystem::path file(fields[2]);
        entry.file = file.is_absolute() ? file : folder / file;
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
        return PlanError{number, "the plan has no entries"};
    return entries;
}

}  // namespace merix::plan
