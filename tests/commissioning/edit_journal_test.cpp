// The journal of edits: steps, undo and redo over them, the end of redo by a new step, the
// bound, the history that belongs to one slot, and the journal as the user reads it.
#include "commissioning/edit_journal.h"

#include <gtest/gtest.h>

#include "app/text_service.h"

namespace merix::journal {
namespace {

// The record of slot 0 at R3200 with input A's preset at `preset`.
RecordState state(uint32_t preset, int slot = 0, uint16_t startAddress = 1664) {
    RecordState s;
    s.config.presetValue[0] = preset;
    s.slot = slot;
    s.startAddress = startAddress;
    return s;
}

uint32_t presetOf(const std::optional<RecordState>& s) {
    return s ? s->config.presetValue[0] : 0xDEADu;
}

// Steps 1 -> 2 -> 3 of slot 0, the first slot switch behind them.
EditJournal threeSteps() {
    EditJournal j;
    j.record(StepKind::plcRead, state(0, -1), state(1), "t0");  // the switch to slot 0
    j.record(StepKind::ioDialog, state(1), state(2), "t1");
    j.record(StepKind::fileLoad, state(2), state(3), "t2");
    return j;
}

TEST(EditJournal, UndoAndRedoWalkTheStepsBackAndForth) {
    EditJournal j = threeSteps();
    ASSERT_EQ(j.steps().size(), 3u);
    EXPECT_TRUE(j.canUndo());
    EXPECT_FALSE(j.canRedo());
    EXPECT_EQ(presetOf(j.undo()), 2u);
    EXPECT_EQ(presetOf(j.undo()), 1u);
    // The read that brought slot 0's record in is not undone: before it was no slot's record.
    EXPECT_FALSE(j.canUndo());
    EXPECT_EQ(j.undo(), std::nullopt);
    EXPECT_EQ(presetOf(j.redo()), 2u);
    EXPECT_EQ(presetOf(j.redo()), 3u);
    EXPECT_EQ(j.redo(), std::nullopt);
    EXPECT_EQ(presetOf(j.undo()), 2u);
    const std::vector<bool> undone{j.steps()[0].undone, j.steps()[1].undone, j.steps()[2].undone};
    EXPECT_EQ(undone, (std::vector<bool>{false, false, true}));
}

TEST(EditJournal, ACommandThatChangesNothingIsNoStep) {
    EditJournal j = threeSteps();
    j.undo();
    // A write, or a read of what the record already held: redo stays possible.
    EXPECT_FALSE(j.record(StepKind::plcRead, state(2), state(2), "t3"));
    EXPECT_EQ(j.steps().size(), 3u);
    EXPECT_EQ(presetOf(j.redo()), 3u);
}

TEST(EditJournal, ANewStepEndsRedoButTheUndoneStepsStayInTheJournal) {
    EditJournal j = threeSteps();
    j.undo();  // back to 2
    EXPECT_TRUE(j.record(StepKind::restoreDefaults, state(2), state(7), "t3"));
    EXPECT_FALSE(j.canRedo());
    ASSERT_EQ(j.steps().size(), 4u);
    EXPECT_TRUE(j.steps()[2].undone);
    EXPECT_FALSE(j.steps()[3].undone);
    // Undo skips the step that was undone before.
    EXPECT_EQ(presetOf(j.undo()), 2u);
    EXPECT_EQ(presetOf(j.undo()), 1u);
    EXPECT_EQ(presetOf(j.redo()), 2u);
    EXPECT_EQ(presetOf(j.redo()), 7u);
}

TEST(EditJournal, AnotherSlotStartsTheHistoryAgain) {
    struct Case {
        const char* what;
        RecordState before;
        RecordState after;
        bool logged;
    };
    const Case cases[] = {
        {"the switch's read", state(3), state(9, 1, 1792), true},
        {"a switch that read the same values", state(3), state(3, 1, 1792), false},
        {"the slot gone from the list", state(3), state(3, -1, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditJournal j = threeSteps();
        j.undo();
        EXPECT_EQ(j.record(StepKind::plcRead, c.before, c.after, "t3"), c.logged);
        EXPECT_FALSE(j.canUndo());
        EXPECT_FALSE(j.canRedo());
        EXPECT_EQ(j.steps().size(), c.logged ? 4u : 3u);
        // The next step on the new slot is undone as usual.
        RecordState next = c.after;
        next.config.inputMode[0] = 1;
        j.record(StepKind::ioDialog, c.after, next, "t4");
        EXPECT_EQ(j.undo(), c.after);
        EXPECT_FALSE(j.canUndo());
    }
}

TEST(EditJournal, KeepsTheNewestStepsWithinItsBound) {
    EditJournal j(3);
    for (uint32_t n = 1; n <= 5; ++n)
        j.record(StepKind::ioDialog, state(n - 1), state(n), "t" + std::to_string(n));
    ASSERT_EQ(j.steps().size(), 3u);
    EXPECT_EQ(j.steps().front().time, "t3");
    // The first step does not count: it switched to slot 0 (from the fixture's slot -1).
    for (uint32_t n : {4u, 3u, 2u})
        EXPECT_EQ(presetOf(j.undo()), n);
    EXPECT_FALSE(j.canUndo());
    for (uint32_t n : {3u, 4u, 5u})
        EXPECT_EQ(presetOf(j.redo()), n);
}

TEST(EditJournal, RecordStateIsTheCurrentSlotsRecord) {
    ModuleConfig cfg;
    cfg.presetValue[0] = 5;
    EXPECT_EQ(recordStateOf(cfg), state(5, -1, 0));
    cfg.curSlot = 2;
    cfg.slotBase[2] = 2000;
    EXPECT_EQ(recordStateOf(cfg), state(5, 2, 2000));
}

TEST(EditJournalTexts, RowsAndChangesByCaptionAndShownValue) {
    const TextService builtIn;
    const io::FieldTextSource texts = io::fieldTextsOf(builtIn);
    EXPECT_EQ(journalHeading(texts),
              (std::vector<std::string>{"时间", "槽", "操作", "修改", "撤销"}));
    RecordState after = state(0x2468, 0, 1792);
    after.config.inputMode[0] = 2;
    Step step{"14:05:31", StepKind::fileLoad, state(0), after, true};
    EXPECT_EQ(journalRow(step, texts),
              (std::vector<std::string>{"14:05:31", "0", "装入文件", "", "已撤销"}));
    EXPECT_EQ(
        journalChanges(step, texts),
        (std::vector<std::string>{"IN:0 未 分 配 → 双相计数通道1", "IN:0 计数器预设值 0 → 2468",
                                  "Slot0起始地址 3200 → 3400"}));
    // A step that changed the slot names no start address; no slot reads "-".
    step.after.slot = -1;
    step.undone = false;
    EXPECT_EQ(journalRow(step, texts)[1], "-");
    EXPECT_EQ(journalRow(step, texts)[4], "");
    EXPECT_EQ(journalChanges(step, texts).size(), 2u);
}

}  // namespace
}  // namespace merix::journal
