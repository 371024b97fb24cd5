/*
 * Reads the server's configuration text, [link NAME] sections of key = value lines, into a
 * ServerConfig. One pass over the lines fills the current link; the next header or the end of the
 * text completes it, which adds the default module slot, checks keys against each other and stores
 * the link. The first error ends the parse and no configuration is returned. What concerns all
 * links together, such as shared state files, is checked last and reported without a line number.
 */
#include "ferrum/link_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <sstream>

#include "ferrum/plc_family.h"

namespace merix::ferrum {

namespace {

std::string trim(const std::string& s) {
    // Carriage returns count as blanks, so text with Windows line ends reads the same.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits on commas and blanks.
std::vector<std::string> words(const std::string& s) {
    // Runs of separators count as one: "1, 3" and "1,,3" both give the words 1 and 3.
    std::string spaced = s;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream in(spaced);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Makes a relative path relative to baseDir: "../s.bin" under "/etc/merix" becomes "/etc/s.bin".
// The normalising works on the text alone and does not touch the disk. An empty path stays empty.
std::string resolve(const std::string& path, const std::string& baseDir) {
    if (path.empty())
        return path;
    std::filesystem::path p(path);
    if (p.is_absolute() || baseDir.empty())
        return p.string();
    return (std::filesystem::path(baseDir) / p).lexically_normal().string();
}

// Checks what depends on more than one key once a section is complete.
std::string validate(const LinkConfig& link) {
    // An unsupported type is an error only together with modules or pointers; without either the
    // link passes. An empty result means that the section is in order.
    const auto family = familyOf(link.typeCode);
    for (int slot : link.moduleSlots) {
        if (!family)
            return "modules need a supported type (90, 122, 124, 85, 87)";
        if (!family->hasSlot(slot)) {
            return "slot " + std::to_string(slot) + " has no pointer word in this family";
        }
    }
    if (!link.pointers.empty() && !family)
        return "pointers need a supported type";
    return {};
}

}  // namespace

// Reads an unsigned number that must fill the whole text and not exceed max: "0x1F" gives 31,
// "0o17" gives 15, and "017" is decimal 17. Signs, blanks, trailing characters and values beyond
// 32 bits give nullopt. A bare "0x" is too short for a prefix and fails as a decimal number.
std::optional<uint32_t> parseNumber(const std::string& text, uint32_t max) {
    std::string s = text;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s = s.substr(2);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) {
        base = 8;
        s = s.substr(2);
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || value > max) {
        return std::nullopt;
    }
    return value;
}

// parsePlcMode compares with these texts, so changing one also changes what the configuration
// accepts.
std::string toString(PlcMode mode) {
    switch (mode) {
        case PlcMode::Run:
            return "RUN";
        case PlcMode::TermRun:
            return "TERM RUN";
        case PlcMode::TermStop:
            return "TERM STOP";
        case PlcMode::Stop:
            return "STOP";
    }
    return "?";
}

std::optional<PlcMode> parsePlcMode(const std::string& text) {
    // Upper case and blanks in place of '-' and '_' bring the spellings together: "term-run" and
    // "Term_Run" both become "TERM RUN".
    std::string s = upper(trim(text));
    std::replace(s.begin(), s.end(), '-', ' ');
    std::replace(s.begin(), s.end(), '_', ' ');
    for (PlcMode m : {PlcMode::Run, PlcMode::TermRun, PlcMode::TermStop, PlcMode::Stop}) {
        if (s == toString(m))
            return m;
    }
    return std::nullopt;
}

ConfigParse parseServerConfig(const std::string& text, const std::string& baseDir) {
    ServerConfig config;
    std::optional<LinkConfig> current;
    // Holds the keys of the current section only. It catches repeated keys and tells finish
    // whether modules was given.
    std::set<std::string> seenKeys;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        return ConfigParse{std::nullopt, "line " + std::to_string(lineNo) + ": " + why};
    };
    // Completes the open section, if there is one, and returns an empty string or the reason it is
    // wrong. It runs when the next header or the end of the text is reached, so the line number
    // reported is that later line; the message therefore names the link.
    auto finish = [&]() -> std::string {
        if (!current)
            return {};
        // "modules = none" and a missing key both leave the slot list empty; only seenKeys tells
        // them apart.
        if (!seenKeys.count("modules")) {
            // Without a modules key the family's first slot holds the module.
            if (const auto family = familyOf(current->typeCode)) {
                current->moduleSlots = {family->firstSlot};
            }
        }
        if (std::string why = validate(*current); !why.empty()) {
            return "link \"" + current->name + "\": " + why;
        }
        config.links.push_back(*current);
        current.reset();
        return {};
    };

    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        const std::string line = trim(raw);
        // Comments take a whole line; a '#' after a value belongs to the value.
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("section header without ']'");
            const std::string header = trim(line.substr(1, line.size() - 2));
            // The keyword may be in either case and needs a blank after it; the name keeps its
            // case, so "[Link  A ]" names the link "A".
            if (header.size() < 5 || upper(header.substr(0, 5)) != "LINK ") {
                return fail("sections are [link NAME]");
            }
            // The previous link has to be stored before `current` is overwritten.
            if (std::string why = finish(); !why.empty())
                return fail(why);
            current = LinkConfig{};
            current->name = trim(header.substr(5));
            // The list starts empty whatever LinkConfig's default is, so that finish alone decides
            // on the default slot.
            current->moduleSlots.clear();
            if (current->name.empty() || current->name.size() > 255) {
                return fail("a link name has 1 to 255 bytes");
            }
            seenKeys.clear();
            continue;
        }
        // The line is split at the first '=', so a value may contain further ones.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        if (!current)
            return fail("key outside a [link NAME] section");
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        // Key names are compared as written, in lower case, unlike the words NONE and the modes.
        if (!seenKeys.insert(key).second)
            return fail("key \"" + key + "\" given twice");

        if (key == "type") {
            const auto v = parseNumber(value, 255);
            if (!v)
                return fail("type is a byte (0 to 255)");
            current->typeCode = uint8_t(*v);
        } else if (key == "mode") {
            const auto m = parsePlcMode(value);
            if (!m)
                return fail("mode is RUN, TERM RUN, TERM STOP or STOP");
            current->mode = *m;
        } else if (key == "modules") {
            current->moduleSlots.clear();
            if (upper(value) == "NONE")
                continue;
            for (const std::string& w : words(value)) {
                // Only the range is checked here. Whether the family has the slot waits for
                // finish, as the type may come after the modules.
                const auto v = parseNumber(w, 3);
                if (!v)
                    return fail("module slots are 0 to 3");
                if (std::find(current->moduleSlots.begin(), current->moduleSlots.end(), int(*v)) !=
                    current->moduleSlots.end()) {
                    return fail("slot " + w + " listed twice");
                }
                current->moduleSlots.push_back(int(*v));
            }
        } else if (key == "pointers") {
            current->pointers.clear();
            for (const std::string& w : words(value)) {
                const auto v = parseNumber(w, 0xFFFF);
                if (!v)
                    return fail("pointer words are 0 to 65535");
                current->pointers.push_back(uint16_t(*v));
            }
            if (current->pointers.size() != 3)
                return fail("pointers take three words");
        } else if (key == "latency") {
            const auto v = parseNumber(value, 60000);
            if (!v)
                return fail("latency is 0 to 60000 ms");
            current->latencyMs = *v;
        } else if (key == "state") {
            // An empty path stands for no state file.
            current->stateFile = upper(value) == "NONE" ? std::string() : resolve(value, baseDir);
        } else if (key == "module_version") {
            const auto v = parseNumber(value, 127);
            if (!v)
                return fail("module_version is 0 to 127");
            current->moduleVersion = uint8_t(*v);
        } else if (key == "slot_table") {
            const auto bytes = words(value);
            if (bytes.size() != 10)
                return fail("slot_table takes ten bytes");
            std::array<uint8_t, 10> table{};
            for (size_t i = 0; i < bytes.size(); ++i) {
                // The prefix makes parseNumber read hexadecimal: "5a" becomes "0x5a" and gives 90.
                const auto v = parseNumber("0x" + bytes[i], 255);
                if (!v)
                    return fail("slot_table bytes are two hex digits");
                table[i] = uint8_t(*v);
            }
            current->slotTable = table;
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    // No header follows the last section, so it is completed here.
    if (std::string why = finish(); !why.empty())
        return fail(why);
    if (config.links.empty())
        return ConfigParse{std::nullopt, "no [link NAME] section"};
    std::set<std::string> stateFiles;
    for (const LinkConfig& link : config.links) {
        // Links without a state file are left out, so several may do without one. The resolved
        // paths are compared: with a base directory, "s.bin" and "./s.bin" are the same file.
        if (!link.stateFile.empty() && !stateFiles.insert(link.stateFile).second) {
            return ConfigParse{std::nullopt, "two links share the state file " + link.stateFile};
        }
    }
    return ConfigParse{config, {}};
}

// One link with LinkConfig's own defaults and the given state file, used as it stands;
// parseServerConfig's checks and its default slot are not applied.
ServerConfig builtInConfig(const std::string& stateFile) {
    LinkConfig link;
    link.stateFile = stateFile;
    return ServerConfig{{link}};
}

}  // namespace merix::ferrum
