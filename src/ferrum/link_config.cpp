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

namespace {

// The slots of a `modules` value ("none", or slot numbers), or why it is refused.
std::string parseModules(const std::string& value, std::vector<int>& slots) {
    slots.clear();
    if (upper(value) == "NONE")
        return {};
    for (const std::string& w : words(value)) {
        const auto v = parseNumber(w, 3);
        if (!v)
            return "module slots are 0 to 3";
        if (std::find(slots.begin(), slots.end(), int(*v)) != slots.end())
            return "slot " + w + " listed twice";
        slots.push_back(int(*v));
    }
    return {};
}

std::string parsePointers(const std::string& value, std::vector<uint16_t>& pointers) {
    pointers.clear();
    for (const std::string& w : words(value)) {
        const auto v = parseNumber(w, 0xFFFF);
        if (!v)
            return "pointer words are 0 to 65535";
        pointers.push_back(uint16_t(*v));
    }
    return pointers.size() == 3 ? std::string() : "pointers take three words";
}

std::string parseSlotTable(const std::string& value,
                           std::optional<std::array<uint8_t, 10>>& slotTable) {
    const auto bytes = words(value);
    if (bytes.size() != 10)
        return "slot_table takes ten bytes";
    std::array<uint8_t, 10> table{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto v = parseNumber("0x" + bytes[i], 255);
        if (!v)
            return "slot_table bytes are two hex digits";
        table[i] = uint8_t(*v);
    }
    slotTable = table;
    return {};
}

// Sets one key of a link section; why the key or its value is refused, empty when taken.
std::string applyKey(LinkConfig& link, const std::string& key, const std::string& value,
                     const std::string& baseDir) {
    if (key == "type") {
        const auto v = parseNumber(value, 255);
        if (!v)
            return "type is a byte (0 to 255)";
        link.typeCode = uint8_t(*v);
    } else if (key == "mode") {
        const auto m = parsePlcMode(value);
        if (!m)
            return "mode is RUN, TERM RUN, TERM STOP or STOP";
        link.mode = *m;
    } else if (key == "modules") {
        return parseModules(value, link.moduleSlots);
    } else if (key == "pointers") {
        return parsePointers(value, link.pointers);
    } else if (key == "latency") {
        const auto v = parseNumber(value, 60000);
        if (!v)
            return "latency is 0 to 60000 ms";
        link.latencyMs = *v;
    } else if (key == "state") {
        link.stateFile = upper(value) == "NONE" ? std::string() : resolve(value, baseDir);
    } else if (key == "module_version") {
        const auto v = parseNumber(value, 127);
        if (!v)
            return "module_version is 0 to 127";
        link.moduleVersion = uint8_t(*v);
    } else if (key == "slot_table") {
        return parseSlotTable(value, link.slotTable);
    } else {
        return "unknown key \"" + key + "\"";
    }
    return {};
}

// The link a section header "[link NAME]" opens, or why the header is refused.
std::string openSection(const std::string& line, LinkConfig& link) {
    if (line.back() != ']')
        return "section header without ']'";
    const std::string header = trim(line.substr(1, line.size() - 2));
    if (header.size() < 5 || upper(header.substr(0, 5)) != "LINK ")
        return "sections are [link NAME]";
    link = LinkConfig{};
    link.name = trim(header.substr(5));
    link.moduleSlots.clear();
    return {};
}

// Reads the text line by line: the links as their sections complete.
class ConfigReader {
  public:
    explicit ConfigReader(std::string baseDir) : baseDir_(std::move(baseDir)) {}

    // Takes one line; why it is refused, empty when taken.
    std::string line(const std::string& raw) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            return {};
        if (line.front() == '[') {
            LinkConfig next;
            if (std::string why = openSection(line, next); !why.empty())
                return why;
            if (std::string why = finish(); !why.empty())
                return why;
            if (next.name.empty() || next.name.size() > 255)
                return "a link name has 1 to 255 bytes";
            current_ = std::move(next);
            seenKeys_.clear();
            return {};
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return "expected key = value";
        if (!current_)
            return "key outside a [link NAME] section";
        const std::string key = trim(line.substr(0, eq));
        if (!seenKeys_.insert(key).second)
            return "key \"" + key + "\" given twice";
        return applyKey(*current_, key, trim(line.substr(eq + 1)), baseDir_);
    }

    // Completes the open section: its defaults and the checks across its keys.
    std::string finish() {
        if (!current_)
            return {};
        if (!seenKeys_.count("modules")) {
            // Without a modules key the family's first slot holds the module.
            if (const auto family = familyOf(current_->typeCode))
                current_->moduleSlots = {family->firstSlot};
        }
        if (std::string why = validate(*current_); !why.empty())
            return "link \"" + current_->name + "\": " + why;
        config_.links.push_back(std::move(*current_));
        current_.reset();
        return {};
    }

    ServerConfig& config() { return config_; }

  private:
    std::string baseDir_;
    ServerConfig config_;
    std::optional<LinkConfig> current_;
    std::set<std::string> seenKeys_;
};

// Why the complete configuration is refused, empty when it is sound.
std::string checkLinks(const ServerConfig& config) {
    if (config.links.empty())
        return "no [link NAME] section";
    std::set<std::string> stateFiles;
    for (const LinkConfig& link : config.links) {
        if (!link.stateFile.empty() && !stateFiles.insert(link.stateFile).second)
            return "two links share the state file " + link.stateFile;
    }
    return {};
}

}  // namespace

ConfigParse parseServerConfig(const std::string& text, const std::string& baseDir) {
    ConfigReader reader(baseDir);
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        return ConfigParse{std::nullopt, "line " + std::to_string(lineNo) + ": " + why};
    };
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        if (std::string why = reader.line(raw); !why.empty())
            return fail(why);
    }
    if (std::string why = reader.finish(); !why.empty())
        return fail(why);
    if (std::string why = checkLinks(reader.config()); !why.empty())
        return ConfigParse{std::nullopt, why};
    return ConfigParse{std::move(reader.config()), {}};
}

// One link with LinkConfig's own defaults and the given state file, used as it stands;
// parseServerConfig's checks and its default slot are not applied.
ServerConfig builtInConfig(const std::string& stateFile) {
    LinkConfig link;
    link.stateFile = stateFile;
    return ServerConfig{{link}};
}

}  // namespace merix::ferrum
