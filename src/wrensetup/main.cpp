// wrensetup: adds, removes or exports the tool links of the PLC programming suite.
#include <cstdio>
#include <string>
#include <string_view>

#include "wrensetup/registrar.h"

#ifdef _WIN32
#include "wrensetup/win_registry.h"
#else
#include "wrensetup/file_registry.h"
#include "wrensetup/ini_file.h"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: wrensetup /install CAPTION;;SECOND;;COMMAND\n"
    "       wrensetup /uninstall TEXT\n"
    "       wrensetup /writeKT500 INI-FILE\n"
    "Maintains the PLC programming suite's tool links, as an installer runs it.\n"
    "  /install     add a link (caption, a stored field and the link's command text)\n"
    "  /uninstall   remove the first link whose entry contains TEXT\n"
    "  /writeKT500  write every link into the section UTILITIES of INI-FILE\n"
    "The first of these found on the command line decides; everything after it is its\n"
    "argument, blanks included. Exit status 0 on success, 1 after a message.\n";

// `wrensetup --help` alone: only a command line in which no option was found asks for help, so
// what an installer's calls do stays the same.
bool asksForHelp(const merix::wrensetup::Command& command, int argc, char** argv) {
    if (command.option != merix::wrensetup::Option::None || argc != 2)
        return false;
    const std::string_view arg = argv[1];
    return arg == "--help" || arg == "-h";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace merix::wrensetup;
#ifdef _WIN32
    const Command command = parseCommand(commandLineFromRaw(processCommandLine()));
    if (asksForHelp(command, argc, argv)) {
        writeToStdout(kUsage);
        return 0;
    }
    WinRegistry registry;
    WinIniWriter ini;
    const Outcome outcome = run(command, registry, ini);
    writeToStdout(outcome.message);
#else
    const Command command = parseCommand(commandLineFromArgv(argc, argv));
    if (asksForHelp(command, argc, argv)) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    FileRegistry registry(StoreOptions{.path = storeFileFromEnvironment()});
    FileIniWriter ini;
    const Outcome outcome = run(command, registry, ini);
    // Success carries no message, whose data() is then null: fwrite must not be given it.
    if (!outcome.message.empty()) {
        std::fwrite(outcome.message.data(), 1, outcome.message.size(), stdout);
    }
    std::fflush(stdout);
    if (outcome.exitCode != 0 && !registry.diagnostic().empty()) {
        std::fprintf(stderr, "wrensetup: %s\n", registry.diagnostic().c_str());
    }
#endif
    return outcome.exitCode;
}
