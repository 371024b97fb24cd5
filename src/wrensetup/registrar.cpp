/*
 * Turns a command line into one of three operations on the tool entries of a registry key and
 * reports an exit code with a message. InstallList is a string of one-character names in entry
 * order; each name is itself a value holding three fields joined by ";;", and NextInstall suggests
 * the name for the next entry. Installing appends an entry, uninstalling drops one and renames the
 * rest from the start of the alphabet, and writeKT500 copies the entries into an INI file. The two
 * operations that change the key end with commit, which they reach after all their writes have
 * succeeded.
 */
#include "wrensetup/registrar.h"

#include <algorithm>
#include <array>
#include <optional>

namespace merix::wrensetup {

namespace {

std::string nameAt(std::size_t index) {
    return std::string(1, kAlphabet[index]);
}

bool isAlphabetName(std::string_view name) {
    return name.size() == 1 && kAlphabet.find(name[0]) != std::string_view::npos;
}

// The name the next entry receives: NextInstall's name unless it is unusable (listed already or
// outside the alphabet), then the first name not listed; nullopt when every name is listed.
std::optional<std::string> chooseName(std::string next, std::string_view listed) {
    // Empty means that NextInstall is missing, or that uninstall left all names in use; the search
    // then starts at "a".
    if (next.empty()) {
        next = nameAt(0);
    }
    if (isAlphabetName(next) && listed.find(next[0]) == std::string_view::npos) {
        return next;
    }
    // Fills the first gap: with "c" suggested and "ac" listed, the suggestion is taken, so the
    // scan passes "a" and returns "b".
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        if (listed.find(kAlphabet[i]) == std::string_view::npos) {
            return nameAt(i);
        }
    }
    return std::nullopt;
}

// The name must be one from the alphabet, as chooseName guarantees, because the index is not
// checked against npos. After "z" comes "0", and after "9" it wraps to "a"; whether that name is
// free is left to the next chooseName.
std::string nameAfter(std::string_view name) {
    std::size_t index = kAlphabet.find(name[0]);
    return index + 1 < kAlphabet.size() ? nameAt(index + 1) : nameAt(0);
}

// A value that may be absent; nullopt when it exists but cannot be read.
std::optional<std::string> readOptional(ToolKey& key, std::string_view name) {
    ValueRead value = key.read(std::string(name));
    switch (value.status) {
        case ValueStatus::Ok:
            return value.text;
        case ValueStatus::Missing:
            // A missing value counts as empty, which lets the first install work on a key that has
            // just been created.
            return std::string();
        case ValueStatus::Failed:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Just the first two separators split: "a;;b;;c;;d" gives "a", "b" and "c;;d". With no separator
// the whole text is the caption and the other fields stay empty.
EntryFields splitEntry(std::string_view text) {
    EntryFields fields;
    std::size_t first = text.find(kFieldSeparator);
    fields.caption = text.substr(0, first);
    if (first == std::string_view::npos) {
        return fields;
    }
    std::string_view rest = text.substr(first + kFieldSeparator.size());
    std::size_t second = rest.find(kFieldSeparator);
    fields.second = rest.substr(0, second);
    if (second != std::string_view::npos) {
        fields.third = rest.substr(second + kFieldSeparator.size());
    }
    return fields;
}

// Both separators are written even around empty fields, so a bare "a" is stored as "a;;;;" and
// splits back into the same three fields.
std::string joinEntry(const EntryFields& fields) {
    std::string text = fields.caption;
    text += kFieldSeparator;
    text += fields.second;
    text += kFieldSeparator;
    text += fields.third;
    return text;
}

// Two captions, matched exactly, expand into a fixed group of keys that share the third field and
// differ in the suffix; another caption becomes the key itself. For a third field of "x" the value
// is "0,x", and a group link appends its suffix, as in "0,x<:>/link_kt".
std::vector<IniKey> iniKeysFor(const EntryFields& fields) {
    struct Link {
        std::string_view key;
        std::string_view suffix;
    };
    static constexpr std::array<Link, 4> kStudioLinks{{
        {"MERIX ST 2 - Kestrel PLC", "<:>/link_kt"},
        {"MERIX ST 2 - NBX + SoftCtl", "<:>/link_vtr_ether"},
        {"MERIX ST 2 - SBX", "<:>/link_vtr_serial"},
        {"MERIX ST 2 - Offline", "<:>/link_offline"},
    }};
    static constexpr std::array<Link, 2> kNodeToolLinks{{
        {"ORB NODE TOOL - Kestrel PLC", "<:>/link_kt"},
        {"ORB NODE TOOL - General", "<:>/link_ge"},
    }};

    const std::string value = "0," + fields.third;
    auto linksOf = [&](const auto& links) {
        std::vector<IniKey> keys;
        for (const Link& link : links) {
            keys.push_back({std::string(link.key), value + std::string(link.suffix)});
        }
        return keys;
    };
    if (fields.caption == "MERIX Studio 2") {
        return linksOf(kStudioLinks);
    }
    if (fields.caption == "ORB NODE TOOL") {
        return linksOf(kNodeToolLinks);
    }
    return {{fields.caption, value}};
}

CommandLine commandLineFromArgv(int argc, const char* const* argv) {
    CommandLine line;
    if (argc < 1 || argv[0] == nullptr) {
        return line;
    }
    line.text = argv[0];
    // The search starts behind the program name, so an option text inside the program's own path
    // is not taken for an option.
    line.searchFrom = line.text.size();
    for (int i = 1; i < argc; ++i) {
        line.text += ' ';
        line.text += argv[i];
    }
    return line;
}

// An opening quote makes the name run through the closing quote, blanks included: for "C:\a
// b\w.exe" in quotes the search starts at 14. An unclosed quote, or a name with no blank after it,
// takes the whole text.
CommandLine commandLineFromRaw(std::string text) {
    std::size_t end;
    if (!text.empty() && text[0] == '"') {
        std::size_t close = text.find('"', 1);
        end = close == std::string::npos ? text.size() : close + 1;
    } else {
        // With no blank the search returns npos, the largest size value, which min cuts down to
        // the text's length.
        end = std::min(text.find_first_of(" \t"), text.size());
    }
    return {std::move(text), end};
}

Command parseCommand(const CommandLine& line) {
    static constexpr std::array<std::pair<std::string_view, Option>, 3> kOptions{{
        {"/install", Option::Install},
        {"/uninstall", Option::Uninstall},
        {"/writeKT500", Option::WriteKT500},
    }};
    std::string_view text = line.text;
    // The table's order decides, not the position in the line: if several options occur, the
    // earliest in the table wins. The match is case-sensitive and needs no blank after the option,
    // so "/installa;;b" gives the argument "a;;b".
    for (const auto& [name, option] : kOptions) {
        std::size_t at = text.find(name, line.searchFrom);
        if (at != std::string_view::npos) {
            return {option, std::string(text.substr(at + name.size()))};
        }
    }
    return {};
}

bool install(Registry& registry, std::string_view argument) {
    // Splitting and joining brings the argument to exactly three fields before its length is
    // checked, so the check covers the text that is really stored.
    const std::string entry = joinEntry(splitEntry(argument));
    // An entry too long for the read buffer would block every later /uninstall.
    if (!registry.fitsReadBuffer(entry)) {
        return false;
    }
    std::unique_ptr<ToolKey> key = registry.openToolKey();
    if (!key) {
        if (!registry.createToolKey()) {
            return false;
        }
        // createToolKey reports success but hands out no handle, so the key has to be opened
        // again.
        key = registry.openToolKey();
        if (!key) {
            return false;
        }
    }
    std::optional<std::string> next = readOptional(*key, kNextInstallValue);
    if (!next) {
        return false;
    }
    std::optional<std::string> listed = readOptional(*key, kInstallListValue);
    if (!listed) {
        return false;
    }
    std::optional<std::string> name = chooseName(*next, *listed);
    if (!name) {
        return false;
    }
    const std::string list = *listed + *name;
    // The list grows by one character per entry and is read back through the same buffer, so it
    // has to fit as well. Nothing has been written to the values at this point.
    if (!registry.fitsReadBuffer(list)) {
        return false;
    }
    // The entry is written before the list that names it, so a failure in between leaves an
    // unlisted value instead of a list pointing at nothing. The && chain stops at the first
    // failure, and commit is then not reached.
    return key->write(*name, entry) && key->write(std::string(kInstallListValue), list) &&
           key->write(std::string(kNextInstallValue), nameAfter(*name)) && registry.commit();
}

// Removes the first entry whose text contains searchText and closes the gap in the names. With
// "acd" listed and the entry of "c" matching, the texts of "a" and "d" are stored as "a" and "b",
// InstallList becomes "ab" and NextInstall "c". When nothing matches, the entries are still
// renamed and the result is success.
bool uninstall(Registry& registry, std::string_view searchText) {
    std::unique_ptr<ToolKey> key = registry.openToolKey();
    if (!key) {
        return false;
    }
    ValueRead list = key->read(std::string(kInstallListValue));
    if (list.status != ValueStatus::Ok) {
        return false;
    }
    // Everything is read before anything changes.
    std::vector<std::string> kept;
    bool removed = false;
    for (char name : list.text) {
        ValueRead entry = key->read(std::string(1, name));
        if (entry.status != ValueStatus::Ok) {
            return false;
        }
        if (!removed && entry.text.find(searchText) != std::string::npos) {
            removed = true;
        } else {
            kept.push_back(std::move(entry.text));
        }
    }
    // The kept entries are renamed a, b, c, ...; there are no more names than the alphabet's.
    if (kept.size() > kAlphabet.size()) {
        return false;
    }
    // All old names go before a new one is written, because old and new names overlap; removing
    // later would delete entries just stored.
    for (char name : list.text) {
        // A name listed twice is already gone the second time.
        if (key->remove(std::string(1, name)) == ValueStatus::Failed) {
            return false;
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!key->write(nameAt(i), kept[i])) {
            return false;
        }
    }
    // When all 36 names are in use there is no next one, and the empty string stored instead is
    // what chooseName accepts as no suggestion.
    const std::size_t n = kept.size();
    const std::string next = n < kAlphabet.size() ? nameAt(n) : std::string();
    return key->write(std::string(kInstallListValue), std::string(kAlphabet.substr(0, n))) &&
           key->write(std::string(kNextInstallValue), next) && registry.commit();
}

bool writeKT500(Registry& registry, IniWriter& ini, std::string_view iniPath) {
    std::vector<std::string> entries;
    {
        // The entries are copied out inside this block, so the key is closed before the INI file
        // is touched.
        std::unique_ptr<ToolKey> key = registry.openToolKey();
        if (!key) {
            return false;
        }
        ValueRead list = key->read(std::string(kInstallListValue));
        if (list.status != ValueStatus::Ok) {
            return false;
        }
        for (char name : list.text) {
            ValueRead entry = key->read(std::string(1, name));
            // An unreadable entry ends the collecting without an error; the entries before it are
            // still written to the INI file.
            if (entry.status != ValueStatus::Ok) {
                break;
            }
            entries.push_back(std::move(entry.text));
        }
    }
    bool left = false;
    bool written = true;
    const std::string path(iniPath);
    const std::string section(kIniSection);
    for (const std::string& entry : entries) {
        // The first entry that mentions the INI path itself is left out; later entries that
        // mention it are written like the others.
        if (!left && entry.find(iniPath) != std::string::npos) {
            left = true;
            continue;
        }
        for (const IniKey& key : iniKeysFor(splitEntry(entry))) {
            // writeString stands left of && so that it still runs after an earlier failure; one
            // failed key makes the result false but does not hold back the rest.
            written = ini.writeString(path, section, key.key, key.value) && written;
        }
    }
    return written;
}

Outcome run(const Command& command, Registry& registry, IniWriter& ini) {
    switch (command.option) {
        case Option::Install:
            return install(registry, command.argument) ? Outcome{} : Outcome{1, kInstallFailed};
        case Option::Uninstall:
            return uninstall(registry, command.argument) ? Outcome{} : Outcome{1, kUninstallFailed};
        case Option::WriteKT500:
            return writeKT500(registry, ini, command.argument) ? Outcome{}
                                                               : Outcome{1, kUninstallFailed};
        case Option::None:
            break;
    }
    return {1, kInvalidCommandLine};
}

}  // namespace merix::wrensetup
