// merixcfg: the command line for engineers and scripts. A library so that tests run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace merix::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // bad input: a file missing, unreadable or rejected
inline constexpr int kExitUsage = 2;

struct CommandContext;

// The commands that reach the PLC through the communication server (Qt): a build adds them when
// it has them (main.cpp); without, their names answer that they are not built.
struct LinkCommands {
    int (*plc)(CommandContext&) = nullptr;
    int (*report)(CommandContext&) = nullptr;  // needs Qt's PDF writer
};

// Runs one command line; `args` are the arguments after the program name.
int runMerixcfg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const LinkCommands& link = {});

}  // namespace merix::cli
