// wrensetup: adds, removes or exports the tool links of the PLC programming suite.
#include <cstdio>
#include <string>

#include "wrensetup/registrar.h"

#ifdef _WIN32
#include "wrensetup/win_registry.h"
#else
#include "wrensetup/file_registry.h"
#include "wrensetup/ini_file.h"
#endif

int main(int argc, char** argv) {
    using namespace merix::wrensetup;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const Command command = parseCommand(commandLineFromRaw(processCommandLine()));
    WinRegistry registry;
    WinIniWriter ini;
    const Outcome outcome = run(command, registry, ini);
    writeToStdout(outcome.message);
#else
    const Command command = parseCommand(commandLineFromArgv(argc, argv));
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
