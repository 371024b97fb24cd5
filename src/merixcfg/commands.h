// The merixcfg commands. A command is one function in its own file plus one row in the command
// table (run_merixcfg.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/module_config.h"

namespace merix {
class TextService;
}

namespace merix::cli {

struct CommandContext {
    std::span<const std::string> args;  // after the command name
    std::ostream& out;
    std::ostream& err;
};

using CommandFunction = int (*)(CommandContext&);

struct Command {
    std::string_view name;
    std::string_view synopsis;  // arguments, as the usage text shows them
    std::string_view summary;
    CommandFunction run;
};

int runShow(CommandContext& context);
int runConvert(CommandContext& context);
int runImage(CommandContext& context);
int runDecode(CommandContext& context);
int runProfile(CommandContext& context);
int runDiff(CommandContext& context);
int runHistory(CommandContext& context);

// Shared by the commands.

// "merixcfg NAME: MESSAGE (see merixcfg --help)" on err; returns kExitUsage.
int usageError(CommandContext& context, std::string_view command, std::string_view message);
// "merixcfg: PATH: REASON" on err; returns kExitFailure.
int fileError(CommandContext& context, const std::filesystem::path& path, std::string_view reason);

// The record a command starts from: the start values, with this program's version so that
// binary files load.
ModuleConfig startRecord();

// The record read from `path` on top of the start values, or nothing after reporting why.
std::optional<ModuleConfig> loadRecord(CommandContext& context, const std::filesystem::path& path);

// The show lines: the 90 fields, then the slot addresses when the record came from a binary file.
// printRecord prints the stored numbers (digit-coded words in hexadecimal, addresses in
// decimal); printShownRecord each value as a user reads it: "CODE (ITEM)" for a code or mode,
// decimal numbers, slot addresses in octal as the main window shows them ("R3200").
void printRecord(std::ostream& out, const ModuleConfig& config, bool withSlotBases);
void printShownRecord(std::ostream& out, const ModuleConfig& config, bool withSlotBases,
                      const TextService& texts);

// True for a path given as "--defaults", which stands for the start values.
inline bool isDefaults(std::string_view arg) {
    return arg == "--defaults";
}
inline bool isOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

}  // namespace merix::cli
