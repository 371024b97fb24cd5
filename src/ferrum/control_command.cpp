#include "ferrum/control_command.h"

#include <sstream>
#include <vector>

#include "ferrum/simulated_plc.h"

namespace merix::ferrum {

namespace {

// A number as parseNumber reads it, or an R address in octal ("R3200").
std::optional<uint32_t> parseControlNumber(const std::string& text) {
    if (text.size() > 1 && (text[0] == 'R' || text[0] == 'r'))
        return parseNumber("0o" + text.substr(1));
    return parseNumber(text);
}

ParsedControl refused(std::string why) {
    return ParsedControl{std::nullopt, std::move(why)};
}

ParsedControl command(ControlCommand command) {
    return ParsedControl{command, {}};
}

// The command of `args` (its name first) once the link is known.
ParsedControl parseArguments(const std::vector<std::string>& args, ControlCommand c) {
    using Kind = ControlCommand::Kind;
    const std::string& name = args[0];
    if (name == "help" || name == "status" || name == "shutdown") {
        c.kind = name == "help" ? Kind::Help : name == "status" ? Kind::Status : Kind::Shutdown;
        return command(c);
    }
    if (name == "mode") {
        std::string text;
        for (size_t i = 1; i < args.size(); ++i)
            text += (i > 1 ? " " : "") + args[i];
        const auto mode = parsePlcMode(text);
        if (!mode)
            return refused("mode is RUN, TERM RUN, TERM STOP or STOP");
        c.kind = Kind::Mode;
        c.mode = *mode;
        return command(c);
    }
    if (name == "cable" && args.size() == 2 && (args[1] == "pull" || args[1] == "restore")) {
        c.kind = Kind::Cable;
        c.pull = args[1] == "pull";
        return command(c);
    }
    if (name == "fail-write" && args.size() == 2) {
        const auto n = parseControlNumber(args[1]);
        if (!n)
            return refused("fail-write takes a count");
        c.kind = Kind::FailWrite;
        c.number = *n;
        return command(c);
    }
    if (name == "latency" && args.size() == 2) {
        const auto ms = parseControlNumber(args[1]);
        if (!ms || *ms > 60000)
            return refused("latency is 0 to 60000 ms");
        c.kind = Kind::Latency;
        c.number = *ms;
        return command(c);
    }
    if (name == "dump" && args.size() == 4) {
        const uint16_t area = args[1] == "r" || args[1] == "R" || args[1] == "17" ? kAreaR
                              : args[1] == "system" || args[1] == "21"            ? kAreaSystem
                                                                                  : 0;
        const auto address = parseControlNumber(args[2]);
        const auto count = parseControlNumber(args[3]);
        if (!area || !address || !count)
            return refused("dump r|system ADDRESS COUNT");
        // More would not fit one control reply and would come back cut short.
        if (*count > kMaxDumpElements)
            return refused("dump shows at most " + std::to_string(kMaxDumpElements) + " elements");
        c.kind = Kind::Dump;
        c.area = area;
        c.number = *address;
        c.count = *count;
        return command(c);
    }
    if (name == "notify" && args.size() == 3) {
        const auto p1 = parseControlNumber(args[1]);
        const auto p2 = parseControlNumber(args[2]);
        if (!p1 || !p2)
            return refused("notify P1 P2");
        c.kind = Kind::Notify;
        c.p1 = *p1;
        c.p2 = *p2;
        return command(c);
    }
    return refused({});
}

}  // namespace

const char* const kControlHelp =
    "commands (prefix @N to address link N, default 1):\n"
    "  status\n"
    "  mode RUN | TERM RUN | TERM STOP | STOP\n"
    "  cable pull | restore\n"
    "  fail-write N            the N-th next write transfer fails (0 cancels)\n"
    "  latency MS              reply delay of the link's transfers (0 to 60000)\n"
    "  dump r|system ADDRESS COUNT\n"
    "  notify P1 P2            send a type-18 notice to every client\n"
    "  shutdown\n";

ParsedControl parseControlCommand(const std::string& line, size_t linkCount) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string w; in >> w;)
        args.push_back(w);
    ControlCommand c;
    if (!args.empty() && args[0].size() > 1 && args[0][0] == '@') {
        const auto n = parseControlNumber(args[0].substr(1));
        if (!n || *n == 0 || *n > linkCount)
            return refused("no link " + args[0].substr(1));
        c.link = *n - 1;
        args.erase(args.begin());
    }
    if (args.empty())
        return refused("empty command");
    ParsedControl parsed = parseArguments(args, c);
    if (!parsed.command && parsed.error.empty())
        parsed.error = "unknown command \"" + line + "\"; try help";
    return parsed;
}

}  // namespace merix::ferrum
