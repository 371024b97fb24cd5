// The window commands below the windows: restore defaults, the slot switch with its save
// question, the I/O dialog's round trip and the file dialog's load and save.
#include "procedures/window_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "config/config_binary.h"
#include "config_samples.h"
#include "support/fake_plc.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

// Message texts by id; the two that name a file keep their places for the name and the reason.
std::string T(int id) {
    // With the places kept, the real formatting fills in the name and the reason, and a test can
    // compare the complete box text, such as "#1204 /x/y.cfg #1322".
    if (id == msg::kUnsupportedSaveName || id == msg::kFileOperationFailed)
        return "#" + std::to_string(id) + " %s %s";
    // This one is filled by number, with the kind of failure first and its cause second, as in
    // "#1331 #1324 #1327".
    if (id == msg::kReasonWithCause)
        return "#" + std::to_string(id) + " %1 %2";
    return "#" + std::to_string(id);
}

// A record as the window holds it: the program's version lets it read binary files.
ModuleConfig freshRecord() {
    return samples::startRecord();
}

std::string fileBytes(const std::filesystem::path& path) {
    // A file that is missing reads as empty, so a comparison with expected content fails normally
    // instead of throwing.
    return readFile(path).value_or("");
}

// Runs the commands on the real Procedures, with a fake PLC, a window that records what it is
// told, and prompts answered from a script. Tests start off-line with a fresh record; goOnline and
// editRecord bring about the two conditions most commands depend on, a connection and unsaved
// changes. Results are read from the record, the window's events and the PLC's transfer log.
class WindowCommandsTest : public ::testing::Test {
  protected:
    WindowCommandsTest()
        : cfg(freshRecord()),
          proc(cfg, plc, window, prompts, window, &T),
          commands(cfg, proc, window, prompts, window, &T) {
        // A module read pauses while it shows its status, so tests that cause a read need not
        // script the pause.
        prompts.acceptAnyPause();
        // Prompts go into the same event list as the window's changes, so a test can check the
        // order between a question and what follows it.
        prompts.onShown = [this](const std::string& entry) { window.events.push_back(entry); };
    }

    // On-line on slot `slot` of a type-90 PLC whose slots 0 and 1 hold a module, with the record
    // equal to what was transferred.
    void goOnline(int slot) {
        plc.setPlc(90, false, {0, 1});
        // The pointer words hold the usual start addresses; a word of 0 would make the next read
        // bring up its boxes and fall back.
        for (int s = 0; s < 3; ++s)
            plc.setWord(*slotPointerAddress(90, s), kSlotBaseStart[s]);
        plc.connect();
        plc.attach(7);
        cfg.plcTypeCode = 90;
        cfg.curSlot = slot;
        proc.session().online = true;
        cfg.slotBaseRead = cfg.slotBase;
        // The snapshot makes the record equal to the PLC's copy, whatever the record holds at this
        // point. A test that wants differences must therefore call editRecord after goOnline, not
        // before.
        cfg.snapshot();
        proc.session().connectionId = 7;
        proc.session().slotList = {0, 1};
        proc.session().pointerWordsKnown = true;
        // Cleared at the end, so that an empty event list later means the command itself did
        // nothing.
        window.clear();
    }
    void editRecord() {
        cfg.inputMode[0] = 2;
        cfg.outputMode[0] = 1;  // a pulse channel, whose profile both formats carry
        cfg.profile[0].maxSpeed = 0x1234;
        // Set by hand, because no comparison runs here that would notice the edits.
        proc.session().configDiffers = true;
    }
    // Tells a slot read from the smaller transfers, such as pointer words, by its length and area.
    // The log keeps growing, so a test that loops has to clear it or replace the PLC between
    // rounds.
    bool readSlotImage() const {
        for (const auto& t : plc.log) {
            if (!t.isWrite && t.area == area::kRegister && t.count == kImageWords)
                return true;
        }
        return false;
    }

    TempFolder folder;
    // The order of these members matters: they are constructed in the order declared, and proc and
    // commands work on the objects above them.
    ModuleConfig cfg;
    FakePlc plc;
    RecordingWindow window;
    ScriptedPrompts prompts;
    Procedures proc;
    WindowCommands commands;
};

// ---- restore defaults ----

TEST_F(WindowCommandsTest, RestoreDefaultsAnsweredNoChangesNothing) {
    editRecord();
    const ModuleConfig before = cfg;
    prompts.expectQuestion("#1059", false);
    commands.restoreDefaultsCommand();
    // The question is the sole event, so nothing in the window was touched before the answer was
    // known.
    EXPECT_EQ(window.events, (std::vector<std::string>{"ask #1059"}));
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

TEST_F(WindowCommandsTest, RestoreDefaultsOfflineComparesWithNothingAndOnlyTheCurrentSlotsEdit) {
    editRecord();
    cfg.curSlot = 1;
    // The record's addresses are reset along with the rest: 1000 gives way to the slot's start
    // value 1792, shown as octal 3400.
    cfg.slotBase[1] = 1000;
    prompts.expectQuestion("#1059", true);
    commands.restoreDefaultsCommand();
    EXPECT_EQ(cfg.persistent(), PersistentConfig{});
    EXPECT_EQ(window.text(control::startAddress(1)), "3400");
    // Restoring sets the state of all four edits, and the current slot's is the only one enabled.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(window.isEnabled(control::startAddress(slot)), slot == 1) << slot;
    // No PLC to compare with: neither "相同" nor "不同", in readable colours.
    EXPECT_EQ(window.labels[control::kConsistency].text, "....");
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kButtonFace);
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kWindowText);
    EXPECT_EQ(window.text(control::kInputFunction0), "#1001");
}

TEST_F(WindowCommandsTest, RestoreDefaultsOnlineComparesWithWhatThePlcHolds) {
    goOnline(0);
    editRecord();
    // Taken after the edit, so the copy is the edited record and the defaults are what differs
    // from it.
    cfg.snapshot();  // the PLC holds the edited record
    prompts.expectQuestion("#1059", true);
    commands.restoreDefaultsCommand();
    EXPECT_EQ(window.labels[control::kConsistency].text, "#1005");
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kDiffers);
    EXPECT_TRUE(proc.session().configDiffers);
    EXPECT_FALSE(window.lastDifferences.empty());

    // Defaults that equal the PLC's copy are "相同".
    cfg.transferredCopy = PersistentConfig{};
    prompts.expectQuestion("#1059", true);
    commands.restoreDefaultsCommand();
    EXPECT_EQ(window.labels[control::kConsistency].text, "#1006");
    EXPECT_FALSE(proc.session().configDiffers);
}

// ---- slot switch ----

TEST_F(WindowCommandsTest, PickingTheCurrentSlotAsksNothingAndReadsNothing) {
    goOnline(1);
    // Even with unsaved edits, picking the slot already shown must not ask or read, since a read
    // would overwrite those edits.
    editRecord();
    commands.selectSlot(" --Base0 Slot1--");
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(plc.log.empty());
}

TEST_F(WindowCommandsTest, SwitchWithoutDifferencesReadsTheNewSlotWithoutAsking) {
    goOnline(0);
    // No question is scripted: record and copy are equal, so nothing would be lost by the read.
    commands.selectSlot(" --Base0 Slot1--");
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_TRUE(readSlotImage());
}

TEST_F(WindowCommandsTest, SaveBeforeSwitchWritesTheFormatOfTheExtension) {
    struct Case {
        const char* name;
        bool binary;
    };
    for (const Case c : {Case{"saved.cfg", true}, Case{"saved.txt", false}}) {
        SCOPED_TRACE(c.name);
        goOnline(0);
        editRecord();
        // Kept before the switch, because reading slot 1 replaces the record that should be in the
        // file.
        const ModuleConfig edited = cfg;
        const std::filesystem::path path = folder.path() / c.name;
        // The scripted order is the question, then the file dialog with the request made for this
        // case; the answer Yes alone does not save anything yet.
        prompts.expectQuestion("#1043", true)
            .expectSaveFile(path.string(), saveBeforeSwitchRequest(&T));
        commands.selectSlot(" --Base0 Slot1--");

        // The binary format has a fixed size, so the size tells which of the two formats was
        // written.
        EXPECT_EQ(fileBytes(path).size() == kConfigBinarySize, c.binary);
        // Loading into a fresh record shows that the file holds the edits of the old slot, not the
        // values read for the new one.
        ModuleConfig loaded = freshRecord();
        ASSERT_TRUE(loadConfigFile(loaded, path));
        EXPECT_EQ(loaded.persistent(), edited.persistent());
        EXPECT_EQ(cfg.curSlot, 1);
        EXPECT_TRUE(readSlotImage());
        // Otherwise the image read of the .cfg round would satisfy the check in the .txt round.
        plc.log.clear();
    }
}

// Three ways to miss the save after answering Yes: the dialog is cancelled, the extension is
// refused, or the writing fails. Each must leave the slot, the record and the files as they were,
// as going on would lose the edits the user asked to keep.
TEST_F(WindowCommandsTest, SaveThatDoesNotHappenStopsTheSwitch) {
    const std::filesystem::path existing = folder.write("keep.dat", "precious");
    const std::string unwritable = (folder.path() / "no" / "such.txt").string();
    ModuleConfig probe = freshRecord();
    // The same save is tried beforehand to get the system's own error for this path, from which
    // the expected box text is built.
    const ConfigFileResult unwritableResult = saveConfigFile(probe, pathFromUtf8(unwritable));
    ASSERT_FALSE(unwritableResult);
    struct Case {
        const char* what;
        std::optional<std::string> answer;
        std::optional<std::string> box;  // the message, which names the file
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt},
        {"other extension", existing.string(), unsupportedExtensionText(&T, existing.string())},
        {"folder missing", unwritable, fileFailureText(&T, unwritable, unwritableResult)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goOnline(0);
        editRecord();
        const ModuleConfig edited = cfg;
        prompts.expectQuestion("#1043", true).expectSaveFile(c.answer);
        // The rows with a box also have an answer, so reading the answer inside this branch is
        // valid; the cancelled row has neither.
        if (c.box) {
            EXPECT_NE(c.box->find(*c.answer), std::string::npos) << *c.box;
            prompts.expectBox(*c.box);
        }
        commands.selectSlot(" --Base0 Slot1--");
        prompts.verify();

        EXPECT_EQ(cfg.curSlot, 0);
        EXPECT_EQ(cfg.persistent(), edited.persistent());
        EXPECT_FALSE(readSlotImage());
        // The user's pick has already moved the list's selection, so it has to be put back to slot
        // 0.
        EXPECT_EQ(window.selectedSlotEntry, 0);  // the list points at the slot still shown
        EXPECT_EQ(fileBytes(existing), "precious");
    }
}

TEST_F(WindowCommandsTest, SwitchAnsweredNoReadsWithoutSaving) {
    goOnline(0);
    editRecord();
    // With the answer No, no file dialog follows, and the read goes ahead over the edited record.
    prompts.expectQuestion("#1043", false);
    commands.selectSlot(" --Base0 Slot1--");
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_TRUE(readSlotImage());
}

// ---- refresh ----

// "刷新信息" keeps the slot whose configuration the window shows; nothing is read again.
TEST_F(WindowCommandsTest, RefreshKeepsTheSelectedSlot) {
    // Slot 1, not 0, so that a refresh falling back to the first entry would be noticed.
    goOnline(1);
    editRecord();
    commands.refreshCommand();
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_EQ(window.slotEntries,
              (std::vector<std::string>{" --Base0 Slot0--", " --Base0 Slot1--"}));
    EXPECT_EQ(window.selectedSlotEntry, 1);
    EXPECT_TRUE(window.isEnabled(control::startAddress(1)));
    EXPECT_FALSE(window.isEnabled(control::startAddress(0)));
    EXPECT_EQ(proc.session().curBase, kSlotBaseStart[1]);
    // An image read would replace the edits made above, so refreshing the list must do without
    // one.
    EXPECT_FALSE(readSlotImage());
    EXPECT_TRUE(window.isEnabled(control::kWrite));
}

// When the selected slot is gone from the list, the switch to the first slot goes the way of a
// pick: the save question, then the read; a save that does not happen leaves no slot to write.
TEST_F(WindowCommandsTest, RefreshWhoseSlotIsGoneSwitchesAsAPick) {
    for (bool saveCancelled : {false, true}) {
        SCOPED_TRACE(saveCancelled ? "save cancelled" : "answered No");
        // A new PLC brings slot 1 back and empties the transfer log for the second round.
        plc = FakePlc();
        goOnline(1);
        editRecord();
        const ModuleConfig edited = cfg;
        // System byte 358 plus the slot number tells whether the slot holds a module, so 0 in byte
        // 359 takes slot 1 off the list.
        plc.setSystemByte(358 + 1, 0);  // slot 1 no longer reports a module
        // The answer is Yes in the round whose save is then cancelled, and No in the other one.
        prompts.expectQuestion("#1043", saveCancelled);
        if (saveCancelled)
            prompts.expectSaveFile(std::nullopt);
        commands.refreshCommand();
        prompts.verify();
        EXPECT_EQ(window.slotEntries, std::vector<std::string>{" --Base0 Slot0--"});
        if (saveCancelled) {
            // Unlike a pick that is called off, there is no old slot to return to. With -1 the
            // edited record stays but cannot be written into slot 0 by mistake.
            EXPECT_EQ(cfg.curSlot, -1);
            EXPECT_FALSE(readSlotImage());
            EXPECT_EQ(cfg.persistent(), edited.persistent());
            EXPECT_EQ(window.selectedSlotEntry, -1);
        } else {
            EXPECT_EQ(cfg.curSlot, 0);
            EXPECT_TRUE(readSlotImage());
            EXPECT_EQ(window.selectedSlotEntry, 0);
            EXPECT_EQ(window.labels[control::kConsistency].text, "#1006");
        }
    }
}

TEST_F(WindowCommandsTest, AnUnknownEntryStillReadsAndStopsWithNoModule) {
    goOnline(0);
    // The text parses to slot -1. The switch is made all the same, and it is the read that finds
    // no slot and reports it.
    commands.selectSlot("something else");
    EXPECT_EQ(cfg.curSlot, -1);
    EXPECT_EQ(window.text(control::kStatusLine), "#1008");
}

// ---- I/O dialog ----

TEST_F(WindowCommandsTest, ConfigureIoOnlineStopsTheTimerAndShowsTheComparison) {
    goOnline(0);
    // The function passed in takes the place of the dialog and edits the record while it is open.
    // The timer must be stopped before it runs and started after it, so that no tick falls in
    // between.
    commands.configureIo([&] {
        window.events.push_back("io dialog");
        cfg.inputMode[0] = 2;
    });
    EXPECT_TRUE(window.inOrder({"timer stop", "io dialog", "timer start"}));
    EXPECT_EQ(window.timerPeriod, 1000);
    // Mode 2 on input 0 takes input 1 along, so the second label becomes 1001 although just one
    // field was changed.
    EXPECT_EQ(window.text(control::kInputFunction0), "#1047");
    EXPECT_EQ(window.text(control::kInputFunction0 + 1), "#1001");
    EXPECT_EQ(window.labels[control::kConsistency].text, "#1005");
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kWhite);
}

TEST_F(WindowCommandsTest, ConfigureIoOfflineOnlyRelabels) {
    commands.configureIo([&] {
        window.events.push_back("io dialog");
        cfg.outputMode[0] = 1;
    });
    EXPECT_EQ(window.position("timer stop"), -1);
    EXPECT_EQ(window.position("timer start"), -1);
    EXPECT_EQ(window.text(control::kOutputFunction0), "#1051");
    // A count of 0 means the label was never set: without a PLC there is nothing to compare with.
    EXPECT_EQ(window.labels.count(control::kConsistency), 0u);
}

// ---- undo and redo ----

// A record put back is shown as an edit is: its labels, the slot's start address, and on-line
// (only then) the comparison with the PLC's copy.
TEST_F(WindowCommandsTest, ARecordPutBackIsShownAsAfterAnEdit) {
    // Off-line comes first, because goOnline changes the session and nothing in the loop takes it
    // back.
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online);
        cfg = freshRecord();
        if (online)
            goOnline(0);
        else
            cfg.curSlot = 0;
        window.clear();
        // Emptied for each round, so that a count of 0 below proves no consistency label was
        // written in it.
        window.labels.clear();
        PersistentConfig earlier = cfg.persistent();
        earlier.inputMode[0] = 2;
        // The address is handed over beside the record and goes to the current slot alone: slot 0
        // becomes 1024, shown as octal 2000, and slot 1 keeps its start value.
        commands.putBackRecord(earlier, 1024);
        EXPECT_EQ(cfg.persistent(), earlier);
        EXPECT_EQ(cfg.slotBase[0], 1024);
        EXPECT_EQ(cfg.slotBase[1], kSlotBaseStart[1]);
        EXPECT_EQ(window.text(control::startAddress(0)), "2000");
        EXPECT_EQ(window.text(control::kInputFunction0), "#1047");
        if (online) {
            EXPECT_EQ(window.labels[control::kConsistency].text, "#1005");
            EXPECT_TRUE(proc.session().configDiffers);
        } else {
            EXPECT_EQ(window.labels.count(control::kConsistency), 0u);
        }
    }
}

// ---- file operation dialog ----

TEST_F(WindowCommandsTest, LoadShowsTheOutcomeAndChangesTheRecordOnlyOnSuccess) {
    ModuleConfig saved = freshRecord();
    saved.inputMode = {1, 1, 3, 4};
    saved.slotBase = {1400, 1500, 1600, 1700};
    const auto cfgFile = folder.path() / "good.cfg";
    const auto txtFile = folder.path() / "good.txt";
    ASSERT_TRUE(saveConfigFile(saved, cfgFile));
    ASSERT_TRUE(saveConfigFile(saved, txtFile));
    const std::string binary = fileBytes(cfgFile);
    // The files below are made from the bytes of a good one, so each is refused for a single
    // reason: cut to 383 bytes, an extension in capitals, or an unknown extension.
    const auto shortFile = folder.write("short.cfg", binary.substr(0, 383));
    const auto capitals = folder.write("GOOD.CFG", binary);
    const auto otherExtension = folder.write("good.dat", binary);

    struct Case {
        const char* what;
        std::optional<std::string> answer;
        std::optional<std::string> status;
        bool loaded;
    };
    const Case cases[] = {
        {"cancel", std::nullopt, "#1060", false},
        {"binary", cfgFile.string(), "#1062", true},
        {"text", txtFile.string(), "#1062", true},
        {"383 bytes", shortFile.string(), "#1061", false},
        {"capitals", capitals.string(), "#1061", false},
        {"other extension", otherExtension.string(), "#1061", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh record, so values loaded by an earlier row cannot make a
        // refused file look loaded.
        cfg = freshRecord();
        prompts.expectOpenFile(c.answer, fileOperationsOpenRequest(&T));
        EXPECT_EQ(commands.loadConfigCommand(), c.status);
        EXPECT_EQ(cfg.inputMode == saved.inputMode, c.loaded);
    }
    // Only the binary format carries the start addresses.
    prompts.expectOpenFile(cfgFile.string());
    commands.loadConfigCommand();
    EXPECT_EQ(cfg.slotBase, saved.slotBase);
    // The files loaded are offered again; a file refused is not, nor one only compared.
    prompts.expectOpenFile(txtFile.string());
    // The file to compare is loaded apart from the record and is not added to the remembered ones,
    // which is why the list below ends with the .cfg file.
    EXPECT_TRUE(commands.fileToCompareCommand().loaded);
    EXPECT_EQ(prompts.remembered,
              (std::vector<std::string>{cfgFile.string(), txtFile.string(), cfgFile.string()}));
}

TEST_F(WindowCommandsTest, LoadOfAFileThatCannotBeReadNamesItAndKeepsTheStatus) {
    editRecord();
    const ModuleConfig before = cfg;
    const std::string missing = (folder.path() / "gone.cfg").string();
    // The same helper builds the expected text, so the two checks below confirm by themselves that
    // it holds the path and the reason.
    const std::string box = fileFailureText(&T, missing, {ConfigFileError::notFound, ""});
    EXPECT_NE(box.find(missing), std::string::npos);
    EXPECT_NE(box.find("#1322"), std::string::npos) << box;  // no such file
    prompts.expectOpenFile(missing).expectBox(box);
    // No status is returned when the box has told the story, so the caller keeps the line it
    // shows; a file that is read but refused gives a status instead.
    EXPECT_EQ(commands.loadConfigCommand(), std::nullopt);
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

// The reason shown beside the file name comes from the language file only: the system's own
// English text (result.detail) never reaches the box.
TEST(FileFailureReason, KindAndActionableCauseFromTheLanguageFile) {
    struct Case {
        ConfigFileResult result;
        std::string expected;
    };
    const Case cases[] = {
        {{ConfigFileError::notFound, ""}, "#1322"},
        {{ConfigFileError::unknownExtension, ""}, "#1321"},
        {{ConfigFileError::notAFile, ""}, "#1323"},
        {{ConfigFileError::badFormat, ""}, "#1326"},
        {{ConfigFileError::cannotRead, "Permission denied", EACCES}, "#1331 #1324 #1327"},
        {{ConfigFileError::cannotWrite, "Permission denied", EPERM}, "#1331 #1325 #1327"},
        {{ConfigFileError::cannotWrite, "No space left on device", ENOSPC}, "#1331 #1325 #1328"},
        {{ConfigFileError::cannotWrite, "Read-only file system", EROFS}, "#1331 #1325 #1329"},
        {{ConfigFileError::cannotWrite, "No such file or directory", ENOENT}, "#1331 #1325 #1330"},
        {{ConfigFileError::cannotWrite, "Input/output error", EIO}, "#1325"},
        {{ConfigFileError::cannotWrite, "something the system said", 0}, "#1325"},
    };
    for (const Case& c : cases) {
        // The detail text appears in the trace for whoever reads a failing row; the expected
        // strings never contain it.
        SCOPED_TRACE(c.result.detail + " " + std::to_string(c.result.systemError));
        EXPECT_EQ(fileFailureReason(&T, c.result), c.expected);
        const std::string box = fileFailureText(&T, "/x/y.cfg", c.result);
        EXPECT_EQ(box, "#1204 /x/y.cfg " + c.expected);
    }
}

TEST_F(WindowCommandsTest, SaveWritesBothFormatsAndRefusesOthersWithoutTouchingTheFile) {
    editRecord();
    const auto existing = folder.write("old.dat", "precious");
    prompts.expectSaveFile(std::nullopt, fileOperationsSaveRequest(&T));
    // A cancelled save has its own status, different from the one for a cancelled load.
    EXPECT_EQ(commands.saveConfigCommand(), "#1063");

    prompts.expectSaveFile(existing.string());
    // The extension is checked before the file is opened for writing, so the old content survives
    // the refusal.
    EXPECT_EQ(commands.saveConfigCommand(), unsupportedExtensionStatus(&T));
    EXPECT_EQ(fileBytes(existing), "precious");

    std::vector<std::string> saved;
    for (const char* name : {"new.cfg", "new.txt"}) {
        const auto path = folder.path() / name;
        prompts.expectSaveFile(path.string());
        EXPECT_EQ(commands.saveConfigCommand(), "#1064");
        // Loading the file back proves that both formats carry the edited fields, including the
        // profile of the pulse output.
        ModuleConfig loaded = freshRecord();
        ASSERT_TRUE(loadConfigFile(loaded, path)) << name;
        EXPECT_EQ(loaded.persistent(), cfg.persistent()) << name;
        saved.push_back(path.string());
    }
    EXPECT_EQ(prompts.remembered, saved);  // the files saved are offered again, none refused
}

TEST_F(WindowCommandsTest, SaveThatCannotBeWrittenNamesTheFile) {
    const std::string path = (folder.path() / "missing" / "x.cfg").string();
    // The save is first tried directly, to learn the error this system reports for the missing
    // folder; the command must then show the same box.
    ModuleConfig probe = freshRecord();
    const ConfigFileResult result = saveConfigFile(probe, pathFromUtf8(path));
    const std::string box = fileFailureText(&T, path, result);
    EXPECT_NE(box.find(path), std::string::npos);
    // The folder is missing: said so, not in the system's words.
    EXPECT_EQ(fileFailureReason(&T, result), "#1331 #1325 #1330") << result.detail;
    EXPECT_EQ(box.find(result.detail), std::string::npos) << box;
    prompts.expectSaveFile(path).expectBox(box);
    EXPECT_EQ(commands.saveConfigCommand(), std::nullopt);
    // The command does not create the missing folder to make the save work.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WindowCommandsTest, AfterFileOperationsOnlineShowsTheStartAddressesAndTheComparison) {
    goOnline(1);
    // Set after goOnline, which would put type 90 back. In the family of 87 the slots start at 1,
    // so slot 0 shows dashes although the record has an address for it.
    cfg.plcTypeCode = 87;
    cfg.slotBase = {1664, 1792, 1920, 2048};
    editRecord();  // as a loaded file would
    commands.afterFileOperations();
    EXPECT_EQ(window.text(control::startAddress(0)), "---");
    // The addresses come from the record, as a file may have changed them: 1792 is octal 3400 and
    // 2048 is 4000.
    EXPECT_EQ(window.text(control::startAddress(1)), "3400");
    EXPECT_EQ(window.text(control::startAddress(3)), "4000");
    EXPECT_EQ(window.text(control::kInputFunction0), "#1047");
    EXPECT_EQ(window.labels[control::kConsistency].text, "#1005");
    EXPECT_TRUE(proc.session().configDiffers);
}

TEST_F(WindowCommandsTest, AfterFileOperationsShowsTheSlotsOfTheFamily) {
    goOnline(0);
    cfg.slotBase = {1664, 1792, 1920, 2048};
    for (uint16_t type : {uint16_t{90}, uint16_t{124}, uint16_t{0x41}}) {
        SCOPED_TRACE(type);
        cfg.plcTypeCode = type;  // a code of no family shows slots 0 to 2 as well
        commands.afterFileOperations();
        EXPECT_EQ(window.text(control::startAddress(0)), "3200");
        EXPECT_EQ(window.text(control::startAddress(2)), "3600");
        // The record holds 2048 for slot 3, yet dashes are shown: the family decides which slots
        // have an address, not the value.
        EXPECT_EQ(window.text(control::startAddress(3)), "---");
    }
    // A file's addresses are not shown as the PLC's while its pointer words are unknown.
    cfg.plcTypeCode = 90;
    // Slots of the family now show the text for addresses not read. Slot 3 keeps its dashes, so
    // the family is considered before the missing pointer words.
    proc.session().pointerWordsKnown = false;
    commands.afterFileOperations();
    EXPECT_EQ(window.text(control::startAddress(0)), "#1251");
    EXPECT_EQ(window.text(control::startAddress(3)), "---");
}

TEST_F(WindowCommandsTest, AfterFileOperationsOfflineLeavesAddressesAndConsistency) {
    editRecord();
    commands.afterFileOperations();
    EXPECT_EQ(window.text(control::kInputFunction0), "#1047");
    // Off-line the start addresses are not written at all, not even with dashes; just the function
    // labels follow the record.
    EXPECT_EQ(window.texts.count(control::startAddress(0)), 0u);
    EXPECT_EQ(window.labels.count(control::kConsistency), 0u);
}

}  // namespace
}  // namespace merix::test
