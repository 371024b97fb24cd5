/*
 * Runs one command line through the library, with the PLC and report commands plugged in where the
 * build has them.
 */
#include <iostream>

#include "merixcfg/merixcfg.h"
#ifdef MERIXCFG_WITH_LINK
#include "merixcfg/plc_link_command.h"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    merix::cli::LinkCommands link;
#ifdef MERIXCFG_WITH_LINK
    link.plc = merix::cli::runPlc;
    link.report = merix::cli::runReport;
#endif
    const int status = merix::cli::runMerixcfg(args, std::cout, std::cerr, link);
    // Flushing first lets a failed write show in the stream's state, which then overrides a
    // successful status.
    std::cout.flush();
    return std::cout ? status : merix::cli::kExitFailure;
}
