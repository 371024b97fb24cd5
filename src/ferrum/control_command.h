// The control commands `ferrum ctl` sends (docs/ferrum.md), read from their text line into what
// the server core carries out. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ferrum/link_config.h"

namespace merix::ferrum {

// Elements one `dump` shows: their lines fit the 4096 bytes of one control reply.
inline constexpr uint32_t kMaxDumpElements = 512;

// The answer to `help`.
extern const char* const kControlHelp;

struct ControlCommand {
    enum class Kind { Help, Status, Mode, Cable, FailWrite, Latency, Dump, Notify, Shutdown };
    Kind kind = Kind::Help;
    size_t link = 0;  // the addressed link (0 = the first; "@N" names link N)
    PlcMode mode = PlcMode::Run;
    bool pull = false;    // cable: pull, or restore
    uint32_t number = 0;  // fail-write: the count; latency: milliseconds; dump: the address
    uint32_t count = 0;   // dump: how many elements
    uint16_t area = 0;    // dump: the memory area (17 or 21)
    uint32_t p1 = 0;      // notify
    uint32_t p2 = 0;
};

// A read command, or why the line is refused (the reply's text without its line end).
struct ParsedControl {
    std::optional<ControlCommand> command;
    std::string error;
};

// Reads one command line for a server with `linkCount` links.
ParsedControl parseControlCommand(const std::string& line, size_t linkCount);

}  // namespace merix::ferrum
