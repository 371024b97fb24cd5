#pragma once
// The registrar's logic: the command line, the entry strings and the three operations, over the
// Registry and IniWriter interfaces.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wrensetup/registry.h"

namespace merix::wrensetup {

// Entry names, in the order they are handed out.
inline constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::string_view kInstallListValue = "InstallList";
inline constexpr std::string_view kNextInstallValue = "NextInstall";
inline constexpr std::string_view kFieldSeparator = ";;";
inline constexpr std::string_view kIniSection = "UTILITIES";

inline constexpr std::string_view kInstallFailed = "无法注册\n";
inline constexpr std::string_view kUninstallFailed = "无法注销\n";
inline constexpr std::string_view kInvalidCommandLine = "命令行无效\n";

struct EntryFields {
    std::string caption;
    std::string second;
    std::string third;
};

// Caption up to the first ";;", second field up to the next, third field the rest.
EntryFields splitEntry(std::string_view text);
std::string joinEntry(const EntryFields& fields);

struct IniKey {
    std::string key;
    std::string value;
};

// The UTILITIES keys written for one entry, in order.
std::vector<IniKey> iniKeysFor(const EntryFields& fields);

// The whole command line and where the search for an option starts (after the program name).
struct CommandLine {
    std::string text;
    std::size_t searchFrom = 0;
};

// POSIX: the program name and the arguments joined with single blanks.
CommandLine commandLineFromArgv(int argc, const char* const* argv);
// Windows: the raw command line; the program name token is quoted or runs to the first blank.
CommandLine commandLineFromRaw(std::string text);

enum class Option { Install, Uninstall, WriteKT500, None };

struct Command {
    Option option = Option::None;
    std::string argument;  // everything after the option text, unchanged
};

Command parseCommand(const CommandLine& line);

bool install(Registry& registry, std::string_view argument);
bool uninstall(Registry& registry, std::string_view searchText);
bool writeKT500(Registry& registry, IniWriter& ini, std::string_view iniPath);

struct Outcome {
    int exitCode = 0;
    std::string_view message;  // UTF-8, empty on success
};

Outcome run(const Command& command, Registry& registry, IniWriter& ini);

}  // namespace merix::wrensetup
