// The registrar's pure pieces: fields, INI keys and the command line.
#include <gtest/gtest.h>

#include "wrensetup/registrar.h"

namespace merix::wrensetup {
namespace {

// Checks the parts of the registrar that turn text into text, with no store or file involved.
// splitEntry cuts an entry into three fields, and iniKeysFor makes INI keys from such fields. A
// command line passes through two steps: commandLineFromArgv or commandLineFromRaw removes the
// program name, and parseCommand looks for an option in what remains. The command tests chain both
// steps, so they fix the combined result and not the text passed between them.
TEST(SplitEntry, SplitsAtTheFirstTwoSeparators) {
    struct Case {
        std::string_view text;
        EntryFields fields;
    };
    // The search runs from the left and takes the first pair of semicolons it meets. In "A;B;;;C"
    // that pair starts at index 3, which leaves ";C" as the second field. After two separators the
    // rest is the third field as it stands, further separators included.
    const Case cases[] = {
        {"", {"", "", ""}},
        {"Caption", {"Caption", "", ""}},
        {"Caption;;", {"Caption", "", ""}},
        {"Caption;;Second", {"Caption", "Second", ""}},
        {"A;;B;;C", {"A", "B", "C"}},
        {"A;;B;;C;;D;;", {"A", "B", "C;;D;;"}},
        {";;;;", {"", "", ""}},
        {"A;B;;;C", {"A;B", ";C", ""}},
        {"A;;;B", {"A", ";B", ""}},
    };
    for (const Case& c : cases) {
        EntryFields fields = splitEntry(c.text);
        EXPECT_EQ(fields.caption, c.fields.caption) << c.text;
        EXPECT_EQ(fields.second, c.fields.second) << c.text;
        EXPECT_EQ(fields.third, c.fields.third) << c.text;
    }
}

TEST(IniKeys, SuiteToolCaptionsAreExactAndCaseSensitive) {
    // Joins each key with its value and keeps their order, so one comparison covers names, values
    // and sequence. The second field, v, appears in none of the expected results.
    auto keysOf = [](std::string caption) {
        std::vector<std::string> out;
        for (const IniKey& key : iniKeysFor({caption, "v", "run.exe"})) {
            out.push_back(key.key + "=" + key.value);
        }
        return out;
    };
    // This caption gives four keys, in which Studio is shortened to ST, and each value carries a
    // link option of its own.
    EXPECT_EQ(keysOf("MERIX Studio 2"),
              (std::vector<std::string>{"MERIX ST 2 - Kestrel PLC=0,run.exe<:>/link_kt",
                                        "MERIX ST 2 - NBX + SoftCtl=0,run.exe<:>/link_vtr_ether",
                                        "MERIX ST 2 - SBX=0,run.exe<:>/link_vtr_serial",
                                        "MERIX ST 2 - Offline=0,run.exe<:>/link_offline"}));
    EXPECT_EQ(keysOf("ORB NODE TOOL"),
              (std::vector<std::string>{"ORB NODE TOOL - Kestrel PLC=0,run.exe<:>/link_kt",
                                        "ORB NODE TOOL - General=0,run.exe<:>/link_ge"}));
    // A different letter case or one extra blank is enough to lose the special treatment. Such a
    // caption gives a single key, spelled exactly as given, with no link option.
    for (const char* other :
         {"MERIX STUDIO 2", "MERIX Studio 2 ", " ORB NODE TOOL", "orb node tool", ""}) {
        EXPECT_EQ(keysOf(other), (std::vector<std::string>{std::string(other) + "=0,run.exe"}));
    }
}

struct CommandCase {
    std::vector<const char*> argv;
    Option option;
    std::string argument;
};

TEST(CommandLine, ArgvIsJoinedAndSearchedAfterTheProgramName) {
    // Words are joined with one blank and the argument starts right behind the option's name, so
    // "/install" followed by "A;;B;;C" gives an argument with a leading blank. The slash is part
    // of the search text; that is why "/uninstall" is not taken for an install. An option is also
    // found in the middle of a word, as in "x/installY".
    const CommandCase cases[] = {
        {{"wrensetup", "/installA;;B;;C"}, Option::Install, "A;;B;;C"},
        {{"wrensetup", "/install", "A;;B;;C"}, Option::Install, " A;;B;;C"},
        {{"wrensetup", "/uninstall", "x"}, Option::Uninstall, " x"},
        {{"wrensetup", "/uninstall x"}, Option::Uninstall, " x"},
        {{"wrensetup", "/writeKT500/etc/kt.ini"}, Option::WriteKT500, "/etc/kt.ini"},
        {{"wrensetup", "/uninstall"}, Option::Uninstall, ""},
        // The first option of the order install, uninstall, writeKT500 wins wherever it stands.
        {{"wrensetup", "/writeKT500a", "/uninstallb", "/installc"}, Option::Install, "c"},
        {{"wrensetup", "/writeKT500a", "/uninstallb"}, Option::Uninstall, "b"},
        {{"wrensetup", "x/installY"}, Option::Install, "Y"},
        // The program's own path is not searched.
        {{"/opt/install/wrensetup"}, Option::None, ""},
        {{"/opt/install/wrensetup", "/uninstallx"}, Option::Uninstall, "x"},
        {{"/srv/writeKT500/uninstall/wrensetup", "help"}, Option::None, ""},
        {{"wrensetup", "/Install"}, Option::None, ""},
        {{"wrensetup"}, Option::None, ""},
        {{}, Option::None, ""},
    };
    for (const CommandCase& c : cases) {
        // The row without any words passes a count of 0, and data() of an empty vector may be
        // null, so argv[0] must not be read before the count is checked.
        Command command =
            parseCommand(commandLineFromArgv(static_cast<int>(c.argv.size()), c.argv.data()));
        EXPECT_EQ(command.option, c.option) << (c.argv.empty() ? "" : c.argv.back());
        EXPECT_EQ(command.argument, c.argument) << (c.argv.empty() ? "" : c.argv.back());
    }
}

TEST(CommandLine, RawLineSkipsTheProgramToken) {
    struct Case {
        std::string line;
        Option option;
        std::string argument;
    };
    // A quoted program name ends at its closing quote, even when the option follows with no blank.
    // An unquoted one ends at the first blank or tab. If the closing quote is missing, the program
    // name takes up the whole line and no option is found, although the text contains one.
    const Case cases[] = {
        {R"("C:/Program Files/install/wrensetup.exe" /uninstallx)", Option::Uninstall, "x"},
        {R"("C:/install/wrensetup.exe")", Option::None, ""},
        {R"("C:/install/wrensetup.exe"/installA)", Option::Install, "A"},
        {R"(C:/install/wrensetup.exe /uninstall x)", Option::Uninstall, " x"},
        {"C:/install/wrensetup.exe\t/installT", Option::Install, "T"},
        {R"("C:/install/unterminated /installX)", Option::None, ""},
        {"wrensetup.exe /writeKT500C:\\kt.ini", Option::WriteKT500, "C:\\kt.ini"},
        {"", Option::None, ""},
    };
    for (const Case& c : cases) {
        // The line goes in whole, program name included, because finding where that name ends is
        // part of what is tested.
        Command command = parseCommand(commandLineFromRaw(c.line));
        EXPECT_EQ(command.option, c.option) << c.line;
        EXPECT_EQ(command.argument, c.argument) << c.line;
    }
}

}  // namespace
}  // namespace merix::wrensetup
