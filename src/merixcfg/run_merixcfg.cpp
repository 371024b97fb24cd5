/*
 * Takes the first argument as a command name, finds its row in a constant table and runs the
 * function behind it with the remaining arguments and the two output streams. Rows with a null
 * function are resolved through the LinkCommands the caller passes in, so one table serves a
 * program with or without the server link. General help and the version are answered before the
 * lookup, and a command's own help before its function is resolved. Each path returns an exit
 * status.
 */
#include <algorithm>
#include <array>
#include <exception>

#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"
#include "resources/version.h"

namespace merix::cli {
namespace {

// Every command: one row each. A command without a function is one of the LinkCommands.
constexpr std::array kCommands{
    Command{"show", "FILE | --defaults [--raw]",
            "print the 90 fields of a .txt or .cfg file (and the slot addresses of a .cfg file) "
            "as the windows show them; --raw: the stored numbers",
            runShow},
    Command{"convert", "IN OUT", "read IN and write OUT, each format chosen by its extension",
            runConvert},
    Command{"image", "FILE | --defaults [--running]",
            "the blocks that writing FILE to a slot sends, in order: offset, then each word",
            runImage},
    Command{"decode", "IMAGE [--base FILE]",
            "decode a 256-byte module image into FILE's record (or the start values)", runDecode},
    Command{"profile", "FILE | --defaults [--channel 1|2]",
            "the motion each pulse channel's values describe: phases, total time, peak rate",
            runProfile},
    Command{"diff", "A B",
            "the fields in which two .txt or .cfg files (or --defaults) differ, by caption and "
            "shown value; exit 0 equal, 1 different, 2 trouble",
            runDiff},
    Command{"plc",
            "status | read OUT | write [--verify] IN [--slot N] [--link N] | links | "
            "write-all PLAN [--jobs N]",
            "through ferrum: show the PLC and a slot, read the slot into OUT, write IN to it; "
            "write-all writes and verifies every entry of PLAN (LINK SLOT FILE a line), N links "
            "at once; --link N opens the server's n-th link, links lists them",
            nullptr},
    Command{"history", "[--last N] [--details]",
            "the user's writes and reads (program and merixcfg): time, link, PLC, slot, start "
            "address, operation, result; --details: the fields each changed",
            runHistory},
    Command{"report", "FILE --pdf OUT | --html OUT [--slot N] [--plc [--link N]]",
            "the commissioning report of FILE as PDF or HTML: every assignment and parameter, "
            "the motion previews, with --plc the PLC's facts and the consistency with it",
            nullptr},
};

// A row's own function wins; a row with a null one is matched by name, so a further link command
// needs both a row above and a case here. Null means listed but not runnable: printUsage() marks
// such a command and runMerixcfg() refuses it.
CommandFunction runnerOf(const Command& command, const LinkCommands& link) {
    if (command.run)
        return command.run;
    if (command.name == "plc")
        return link.plc;
    return command.name == "report" ? link.report : nullptr;
}

void printUsage(std::ostream& out, const LinkCommands& link) {
    std::string text =
        "usage: merixcfg COMMAND ARGUMENTS | --help | --version\n"
        "Inspects and converts MERIX configuration files (.txt text, .cfg binary).\n\n";
    for (const Command& command : kCommands) {
        text += "  merixcfg " + std::string(command.name) + " " + std::string(command.synopsis) +
                "\n      " + std::string(command.summary) +
                (runnerOf(command, link) ? "" : " (not in this build)") + "\n";
    }
    text +=
        "\nExit status: 0 success, 1 bad input (file missing, unreadable or rejected), 2 usage.\n";
    out << text;
}

// The short forms count only as the first argument. After a command name only "--help" is
// recognised, so in `merixcfg show help` the word "help" reaches runShow as an ordinary argument.
bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

}  // namespace

int runMerixcfg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const LinkCommands& link) {
    if (args.empty()) {
        err << "merixcfg: no command given (see merixcfg --help)\n";
        return kExitUsage;
    }
    if (isHelp(args[0])) {
        printUsage(out, link);
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << "merixcfg " << kProgramVersionText << '\n';
        return kExitOk;
    }
    const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                      [&](const Command& c) { return c.name == args[0]; });
    if (command == kCommands.end()) {
        err << "merixcfg: unknown command '" << args[0] << "' (see merixcfg --help)\n";
        return kExitUsage;
    }
    // args is not empty here, so begin() + 1 is valid; with the command name alone the span is
    // empty. It views the caller's vector, which must stay unchanged while the command runs.
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    // Found at any position, so `merixcfg convert a.txt --help` prints the usage and converts
    // nothing. Testing this before the runner lets a command that is not built still explain
    // itself.
    if (std::any_of(rest.begin(), rest.end(), [](const std::string& a) { return a == "--help"; })) {
        out << "usage: merixcfg " << command->name << ' ' << command->synopsis << '\n'
            << "  " << command->summary << '\n';
        return kExitOk;
    }
    const CommandFunction run = runnerOf(*command, link);
    if (!run) {
        err << "merixcfg " << command->name
            << ": not built (this merixcfg was built without the communication server link)\n";
        return kExitFailure;
    }
    CommandContext context{rest, out, err};
    try {
        // Output written before the exception stays in `out`; the message goes to `err` and the
        // status becomes a failure. An exception not derived from std::exception passes through to
        // the caller.
        return run(context);
    } catch (const std::exception& e) {
        err << "merixcfg " << command->name << ": failed: " << e.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace merix::cli
