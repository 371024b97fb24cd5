/*
 * Builds the table of registrar cases and plays a single case against a backend. A case pairs the
 * tool key and INI file before a run with the arguments, the exit code, the output and the state
 * expected afterwards. scenarios() builds the table once and hands it out. runScenario() asks the
 * backend for the INI path, puts it in place of the mark, seeds the key and the file, runs the
 * registrar and compares. Because the key is seeded anew for each run, cases can be added or
 * reordered freely.
 */
#include "scenarios.h"

namespace merix::wrensetup::testing {

namespace {

const std::string kInstallFailedText(kInstallFailed);
const std::string kUninstallFailedText(kUninstallFailed);
const std::string kInvalidText(kInvalidCommandLine);

// Index 0 gives "a" and index 10 gives "k". The index must be below the alphabet's size, since
// operator[] does not check it.
std::string nameOf(std::size_t index) {
    return std::string(1, kAlphabet[index]);
}

// A key holding one entry per alphabet name from the first `count`, "Entry a;;;;a.exe" and so on.
Values listOf(std::size_t count) {
    Values values;
    for (std::size_t i = 0; i < count; ++i) {
        values[nameOf(i)] = "Entry " + nameOf(i) + ";;;;" + nameOf(i) + ".exe";
    }
    values["InstallList"] = std::string(kAlphabet.substr(0, count));
    // Once count reaches the alphabet's size there is no name left, so NextInstall is empty. The
    // check also keeps nameOf from reading past the end.
    values["NextInstall"] = count < kAlphabet.size() ? nameOf(count) : "";
    return values;
}

// Works on its own copy, so shared constants such as kThree stay unchanged. Changes add or replace
// values but cannot remove one; a case that needs a value gone has to spell out the whole key.
Values with(Values values, const Values& changes) {
    for (const auto& [name, text] : changes) {
        values[name] = text;
    }
    return values;
}

const Values kThree = {{"a", "Alpha;;1;;a.exe"},
                       {"b", "Beta;;2;;b.exe"},
                       {"c", "Gamma;;3;;c.exe"},
                       {"InstallList", "abc"},
                       {"NextInstall", "d"}};

// Longer than the 254 characters a read accepts, so a value holding this text exists but cannot be
// read by the registrar.
const std::string kTooLong(300, 'L');

// Fields that a case leaves out keep their defaults: exit code 0, no output, no INI file before or
// after. Designated initializers must follow the order in which Scenario declares its fields.
std::vector<Scenario> buildScenarios() {
    std::vector<Scenario> table;
    auto add = [&](Scenario scenario) { table.push_back(std::move(scenario)); };

    // /install
    add({.name = "install_first_creates_key_path",
         .before = std::nullopt,
         .arguments = "/installTool A;;1.0;;C:\\Tools\\a.exe",
         .after = Values{
             {"a", "Tool A;;1.0;;C:\\Tools\\a.exe"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // One field was given, so the separators for the other two are added: "Plain" is stored as
    // "Plain;;;;".
    add({.name = "install_into_empty_key",
         .before = Values{},
         .arguments = "/installPlain",
         .after = Values{{"a", "Plain;;;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    add({.name = "install_appends_to_list",
         .before = listOf(2),
         .arguments = "/installCap;;Second",
         .after = with(listOf(2),
                       {{"c", "Cap;;Second;;"}, {"InstallList", "abc"}, {"NextInstall", "d"}})});
    // The free name 9 is used as it stands, and its successor wraps round to "a". That "a" is
    // already listed does not matter here, because the next install checks the name again.
    add({.name = "install_wraps_after_9",
         .before = with(listOf(2), {{"NextInstall", "9"}}),
         .arguments = "/installLast;;;;z.exe",
         .after = with(listOf(2),
                       {{"9", "Last;;;;z.exe"}, {"InstallList", "ab9"}, {"NextInstall", "a"}})});
    // Only missing separators are added. Text that already has two or more is stored unchanged, so
    // a third field may itself contain ";;".
    add({.name = "install_keeps_later_separators_in_third_field",
         .before = Values{},
         .arguments = "/installA;;B;;C;;D",
         .after = Values{{"a", "A;;B;;C;;D"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    add({.name = "install_keeps_blank_after_option",
         .before = Values{},
         .arguments = "/install Spaced;;x;;y",
         .after = Values{{"a", " Spaced;;x;;y"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // An empty NextInstall counts as no proposal, and the search for a free name starts at the
    // front of the alphabet.
    add({.name = "install_empty_next_install_gives_a",
         .before = Values{{"InstallList", ""}, {"NextInstall", ""}},
         .arguments = "/installFirst;;;;",
         .after = Values{{"a", "First;;;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // NextInstall is only a proposal: "a" is in InstallList, so the install moves on to "c", the
    // first name not listed.
    add({.name = "install_never_overwrites_listed_entry",
         .before = with(listOf(2), {{"NextInstall", "a"}}),
         .arguments = "/installThird;;;;",
         .after =
             with(listOf(2), {{"c", "Third;;;;"}, {"InstallList", "abc"}, {"NextInstall", "d"}})});
    // With "abd" listed and "d" proposed, the gap "c" is taken. It goes to the end of the list,
    // giving "abdc", so list order is install order and not alphabetical. NextInstall becomes the
    // successor of "c", which is "d", even though "d" is in use.
    add({.name = "install_takes_first_unlisted_name",
         .before = with(listOf(2), {{"d", "D;;;;"}, {"InstallList", "abd"}, {"NextInstall", "d"}}),
         .arguments = "/installGap;;;;",
         .after = with(
             listOf(2),
             {{"c", "Gap;;;;"}, {"d", "D;;;;"}, {"InstallList", "abdc"}, {"NextInstall", "d"}})});
    add({.name = "install_next_install_outside_alphabet",
         .before = with(listOf(1), {{"NextInstall", "Q"}}),
         .arguments = "/installNew;;;;",
         .after =
             with(listOf(1), {{"b", "New;;;;"}, {"InstallList", "ab"}, {"NextInstall", "c"}})});
    // listOf(36) uses up the alphabet, so no free name can be found and the key must stay exactly
    // as it was.
    add({.name = "install_with_all_names_listed_fails",
         .before = listOf(36),
         .arguments = "/installOne Too Many;;;;",
         .exitCode = 1,
         .message = kInstallFailedText,
         .after = listOf(36)});
    // The limit applies to the stored text, not to what was typed: 250 characters plus four for
    // the added separators make 254, the longest entry that can be read back.
    add({.name = "install_entry_of_254_characters",
         .before = Values{},
         .arguments = "/install" + std::string(250, 'c'),
         .after = Values{
             {"a", std::string(250, 'c') + ";;;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // 251 characters plus the four of the separators make 255, one too many. The key must still
    // not exist afterwards, so the length has to be checked before the key is created.
    add({.name = "install_entry_of_255_characters_refused",
         .before = std::nullopt,
         .arguments = "/install" + std::string(251, 'c'),
         .exitCode = 1,
         .message = kInstallFailedText,
         .after = std::nullopt});
    // A value that is there but cannot be read is an error, unlike an empty or unusable one, which
    // falls back to the first free name.
    add({.name = "install_unreadable_next_install_fails",
         .before = with(listOf(1), {{"NextInstall", kTooLong}}),
         .arguments = "/installNew;;;;",
         .exitCode = 1,
         .message = kInstallFailedText,
         .after = with(listOf(1), {{"NextInstall", kTooLong}})});
    add({.name = "install_unreadable_install_list_fails",
         .before = Values{{"InstallList", kTooLong}, {"NextInstall", "b"}},
         .arguments = "/installNew;;;;",
         .exitCode = 1,
         .message = kInstallFailedText,
         .after = Values{{"InstallList", kTooLong}, {"NextInstall", "b"}}});

    // /uninstall
    add({.name = "uninstall_renames_remaining_entries",
         .before = kThree,
         .arguments = "/uninstallBeta",
         .after = Values{{"a", "Alpha;;1;;a.exe"},
                         {"b", "Gamma;;3;;c.exe"},
                         {"InstallList", "ab"},
                         {"NextInstall", "c"}}});
    add({.name = "uninstall_removes_only_first_match",
         .before = Values{{"a", "Tool;;1;;"},
                          {"b", "Tool;;2;;"},
                          {"InstallList", "ab"},
                          {"NextInstall", "c"}},
         .arguments = "/uninstallTool",
         .after = Values{{"a", "Tool;;2;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // Finding no match is a success with exit code 0, not a failure.
    add({.name = "uninstall_matching_nothing_keeps_entries",
         .before = kThree,
         .arguments = "/uninstallDelta",
         .after = kThree});
    // The search text is " x" with its blank. Were the blank dropped, "x" would already match
    // "Box" and the wrong entry would go.
    add({.name = "uninstall_blank_belongs_to_search_text",
         .before = Values{{"a", "Box;;;;"},
                          {"b", "Tool x;;;;"},
                          {"InstallList", "ab"},
                          {"NextInstall", "c"}},
         .arguments = "/uninstall x",
         .after = Values{{"a", "Box;;;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    // An empty text is found in any string, so the first entry in the list matches.
    add({.name = "uninstall_empty_search_text_removes_first",
         .before = kThree,
         .arguments = "/uninstall",
         .after = Values{{"a", "Beta;;2;;b.exe"},
                         {"b", "Gamma;;3;;c.exe"},
                         {"InstallList", "ab"},
                         {"NextInstall", "c"}}});
    Values fullAfterK = listOf(35);  // the entries after k move up one name each
    // Index 10 is "k". It takes the text of "l", and so on up to index 34, which takes the text of
    // the last name. InstallList and NextInstall already fit, as they come from listOf(35).
    for (std::size_t i = 10; i < 35; ++i) {
        fullAfterK[nameOf(i)] = listOf(36)[nameOf(i + 1)];
    }
    add({.name = "uninstall_from_full_list",
         .before = listOf(36),
         .arguments = "/uninstallEntry k;;",
         .after = fullAfterK});
    // The match is in the third field, so the search covers the whole stored text and not just the
    // tool's name. The emptied InstallList stays as a value rather than being deleted.
    add({.name = "uninstall_last_entry_leaves_empty_list",
         .before = listOf(1),
         .arguments = "/uninstalla.exe",
         .after = Values{{"InstallList", ""}, {"NextInstall", "a"}}});
    // The match would be in "c", behind the unreadable "b". Skipping "b" would risk losing it when
    // the entries are renamed.
    add({.name = "uninstall_unreadable_entry_changes_nothing",
         .before = with(kThree, {{"b", kTooLong}}),
         .arguments = "/uninstallGamma",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = with(kThree, {{"b", kTooLong}})});
    // Here the match comes first and the missing entry after it. All listed entries must therefore
    // be read before the first write, or the key would be left half renamed.
    add({.name = "uninstall_missing_listed_entry_changes_nothing",
         .before = Values{{"a", "Alpha;;;;"}, {"InstallList", "ab"}, {"NextInstall", "c"}},
         .arguments = "/uninstallAlpha",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = Values{{"a", "Alpha;;;;"}, {"InstallList", "ab"}, {"NextInstall", "c"}}});
    add({.name = "uninstall_without_key_fails",
         .before = std::nullopt,
         .arguments = "/uninstallAlpha",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = std::nullopt});
    add({.name = "uninstall_without_install_list_fails",
         .before = Values{{"a", "Alpha;;;;"}},
         .arguments = "/uninstallAlpha",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = Values{{"a", "Alpha;;;;"}}});

    // /writeKT500
    const Values tools = {{"a", "MERIX Studio 2;;2.0;;C:\\MS2\\ms2.exe"},
                          {"b", "ORB NODE TOOL;;1.1;;C:\\ORB\\orb.exe"},
                          {"c", "Merix Studio 2;;;;C:\\lower.exe"},
                          {"d", "Notes;;x;;C:\\notes.exe"},
                          {"InstallList", "abcd"},
                          {"NextInstall", "e"}};
    add({.name = "writekt500_suite_tools_and_their_keys",
         .before = tools,
         .arguments = "/writeKT500{ini}",
         .after = tools,
         .iniAfter = "[UTILITIES]\n"
                     "MERIX ST 2 - Kestrel PLC=0,C:\\MS2\\ms2.exe<:>/link_kt\n"
                     "MERIX ST 2 - NBX + SoftCtl=0,C:\\MS2\\ms2.exe<:>/link_vtr_ether\n"
                     "MERIX ST 2 - SBX=0,C:\\MS2\\ms2.exe<:>/link_vtr_serial\n"
                     "MERIX ST 2 - Offline=0,C:\\MS2\\ms2.exe<:>/link_offline\n"
                     "ORB NODE TOOL - Kestrel PLC=0,C:\\ORB\\orb.exe<:>/link_kt\n"
                     "ORB NODE TOOL - General=0,C:\\ORB\\orb.exe<:>/link_ge\n"
                     "Merix Studio 2=0,C:\\lower.exe\n"
                     "Notes=0,C:\\notes.exe\n"});
    const Values two = {{"a", "Notes;;;;C:\\notes.exe"},
                        {"b", "New Tool;;;;C:\\new.exe"},
                        {"InstallList", "ab"},
                        {"NextInstall", "c"}};
    // Section and key names match without regard to case and keep their existing spelling. "notes"
    // is updated in its place, "Old Tool" survives although it is not listed, and "New Tool" goes
    // at the end of the section, before [Tail].
    add({.name = "writekt500_keeps_other_sections_and_keys",
         .before = two,
         .arguments = "/writeKT500{ini}",
         .after = two,
         .iniBefore =
             "[General]\nName=Plant 1\n[utilities]\nnotes=0,stale\nOld Tool=0,C:\\old.exe\n"
             "[Tail]\nk=v\n",
         .iniAfter = "[General]\nName=Plant 1\n[utilities]\nnotes=0,C:\\notes.exe\n"
                     "Old Tool=0,C:\\old.exe\nNew Tool=0,C:\\new.exe\n[Tail]\nk=v\n"});
    add({.name = "writekt500_adds_missing_section",
         .before = two,
         .arguments = "/writeKT500{ini}",
         .after = two,
         .iniBefore = "[General]\nName=Plant 1\n",
         .iniAfter = "[General]\nName=Plant 1\n[UTILITIES]\nNotes=0,C:\\notes.exe\n"
                     "New Tool=0,C:\\new.exe\n"});
    const Values broken = {{"a", "First;;;;one.exe"},
                           {"b", kTooLong},
                           {"c", "Third;;;;three.exe"},
                           {"InstallList", "abc"},
                           {"NextInstall", "d"}};
    // Lines are written as entries are read: "First" is already in the file when "b" stops the
    // run, and "Third" is not reached. Unlike an uninstall, this still ends with exit code 0.
    add({.name = "writekt500_stops_at_unreadable_entry",
         .before = broken,
         .arguments = "/writeKT500{ini}",
         .after = broken,
         .iniAfter = "[UTILITIES]\nFirst=0,one.exe\n"});
    // The mark becomes the real INI path when the key is seeded, so entry "a" names the very file
    // being written.
    const Values naming = {{"a", "Settings;;;;{ini}"},
                           {"b", "Other;;;;o.exe"},
                           {"InstallList", "ab"},
                           {"NextInstall", "c"}};
    add({.name = "writekt500_leaves_out_entry_naming_the_file",
         .before = naming,
         .arguments = "/writeKT500{ini}",
         .after = naming,
         .iniAfter = "[UTILITIES]\nOther=0,o.exe\n"});
    // With nothing to write, the file is not even created, as the absent iniAfter demands.
    add({.name = "writekt500_empty_list_writes_nothing",
         .before = Values{{"InstallList", ""}},
         .arguments = "/writeKT500{ini}",
         .after = Values{{"InstallList", ""}}});
    add({.name = "writekt500_without_key_fails",
         .before = std::nullopt,
         .arguments = "/writeKT500{ini}",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = std::nullopt});
    add({.name = "writekt500_without_install_list_fails",
         .before = Values{{"a", "Alpha;;;;a.exe"}},
         .arguments = "/writeKT500{ini}",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = Values{{"a", "Alpha;;;;a.exe"}}});
    add({.name = "writekt500_unwritable_file_fails",
         .before = two,
         .arguments = "/writeKT500{ini}",
         .exitCode = 1,
         .message = kUninstallFailedText,
         .after = two,
         .iniFolderMissing = true});

    // Finding the option.
    add({.name = "no_option_despite_install_in_program_path",
         .before = kThree,
         .arguments = "",
         .exitCode = 1,
         .message = kInvalidText,
         .after = kThree});
    // Options are case-sensitive, so "/INSTALL" is not recognized.
    add({.name = "unknown_option",
         .before = kThree,
         .arguments = "/INSTALLNew;;;;",
         .exitCode = 1,
         .message = kInvalidText,
         .after = kThree});
    // "/uninstall" does not contain "/install", because "un" follows the slash. The later
    // "/installY" is thus found first by search order, not by its position.
    add({.name = "install_is_searched_before_uninstall",
         .before = Values{},
         .arguments = "/uninstallAlpha /installY",
         .after = Values{{"a", "Y;;;;"}, {"InstallList", "a"}, {"NextInstall", "b"}}});
    return table;
}

// Keeps nullopt apart from an empty map, since the first means no key and the second a key without
// values. Only texts are changed, not value names.
std::optional<Values> withIniPath(const std::optional<Values>& values, const std::string& path) {
    if (!values) {
        return std::nullopt;
    }
    Values out;
    for (const auto& [name, text] : *values) {
        out[name] = replaceAll(text, kIniPathMark, path);
    }
    return out;
}

}  // namespace

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: it would match at every position and the loop
    // would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const std::vector<Scenario>& scenarios() {
    // Built on the first call, which must come after the constants above are constructed, since
    // the cases copy them.
    static const std::vector<Scenario> table = buildScenarios();
    return table;
}

void runScenario(const Scenario& scenario, ScenarioBackend& backend) {
    // The path comes first because the seeded values, the arguments and the expected values may
    // all contain the mark.
    const std::string iniPath = backend.iniPath(scenario.iniFolderMissing);
    backend.seed(withIniPath(scenario.before, iniPath));
    // Without its folder the file can be neither prepared nor read back, so both steps are
    // skipped.
    if (!scenario.iniFolderMissing) {
        backend.writeIni(iniPath, scenario.iniBefore);
    }

    const RunResult result =
        backend.runRegistrar(replaceAll(scenario.arguments, kIniPathMark, iniPath));

    EXPECT_EQ(result.exitCode, scenario.exitCode);
    EXPECT_EQ(result.output, scenario.message);
    EXPECT_EQ(backend.snapshot(), withIniPath(scenario.after, iniPath));
    if (!scenario.iniFolderMissing) {
        EXPECT_EQ(backend.readIni(iniPath), scenario.iniAfter);
    }
}

}  // namespace merix::wrensetup::testing
