// The simulated links the server offers, read from a small INI-like text (docs/ferrum.md).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace merix::ferrum {

enum class PlcMode { Run, TermRun, TermStop, Stop };

// Decimal, 0x-hex or 0o-octal (R addresses are octal to their users), at most `max`.
std::optional<uint32_t> parseNumber(const std::string& text, uint32_t max = UINT32_MAX);

std::string toString(PlcMode mode);
// "RUN", "TERM RUN", "TERM STOP", "STOP" (case and '-' / '_' for the space do not matter).
std::optional<PlcMode> parsePlcMode(const std::string& text);

struct LinkConfig {
    std::string name = "PLC1";
    uint8_t typeCode = 90;
    PlcMode mode = PlcMode::Run;
    std::vector<int> moduleSlots{0};
    // Initial pointer words, in the family's slot order; empty = the family's start values.
    std::vector<uint16_t> pointers;
    uint32_t latencyMs = 0;
    // Path of the retentive state; empty = none (memory starts fresh every run).
    std::string stateFile;
    uint8_t moduleVersion = 23;
    // Replaces the slot table the modules imply (ten bytes), when given.
    std::optional<std::array<uint8_t, 10>> slotTable;
};

struct ServerConfig {
    std::vector<LinkConfig> links;  // the first is the default link
};

// Result of reading a configuration: the config, or the first error with its line number.
struct ConfigParse {
    std::optional<ServerConfig> config;
    std::string error;
};

// `baseDir` resolves relative state file paths (the config file's folder).
ConfigParse parseServerConfig(const std::string& text, const std::string& baseDir);

// One PLC of type 90 with a MERIX module in slot 0, pointer words at their start values, in RUN;
// its state file is `stateFile` (empty = not retentive).
ServerConfig builtInConfig(const std::string& stateFile);

}  // namespace merix::ferrum
