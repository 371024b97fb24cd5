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

// Runs one command line; `args` are the arguments after the program name.
int runMerixcfg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace merix::cli
