// Z4-MERIX [Qt options]: the desktop program. --help and --version answer on the terminal before
// any application object exists, so they need no display; every other argument goes to Qt.
#include <cstdio>
#include <string>
#include <string_view>

#include "resources/version.h"
#include "startup/startup.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: Z4-MERIX [OPTION]...\n"
    "Configuration tool for the MERIX high-speed counter and pulse-output module of a PLC.\n"
    "Assigns the functions of the module's inputs and outputs, edits counter, pulse and PWM\n"
    "parameters, writes the configuration into the PLC through the communication server ferrum\n"
    "(started from the program's folder when none answers), reads it back and compares it.\n"
    "\n"
    "Options:\n"
    "  -h, --help       display this help and exit\n"
    "  -v, --version    output version information and exit\n"
    "Qt's own options (for example -platform NAME, -style NAME) are passed to Qt.\n"
    "\n"
    "Settings: Z4MERIX/Z4MERIX.ini beside the program; a user's own\n"
    "$XDG_CONFIG_HOME/z4-merix/Z4MERIX.ini (~/.config when unset) overrides its keys.\n";

// Returns the process exit code. The flush forces buffered text out, so a failed write, such as to
// a full disk, gives 1 here instead of going unnoticed.
int print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The first match from the left wins: "-v -h" prints the version only. The scan covers each
    // argument, so --help also counts when it follows a Qt option.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return print(kUsage);
        if (arg == "--version" || arg == "-v") {
            // The joined string is a temporary that lives until print returns, so the view passed
            // to it stays valid.
            return print("Z4-MERIX " + std::string(merix::kProgramVersionText) + "\n");
        }
    }
    // The arguments go on unchanged, so Qt can pick out its own options.
    return merix::runZ4Merix(argc, argv);
}
