// The status poll, the PLC mode display and the function labels.
#include <gtest/gtest.h>

#include "fixture.h"

namespace merix::test {
namespace {

// Every test starts on-line with a type 90 PLC, slot 0 at word 1664, and the poll registered. A
// test then puts values into the PLC, calls deliverPoll to move them into the poll buffers, and
// runs one pollTick by hand, so no real timer is involved.
class PollTest : public ProceduresTest {
  protected:
    void SetUp() override {
        connectTo(90, false, 0, 1664);
        proc.registerPoll();
        // This comes last, so that whatever connecting and registering record is gone; tests
        // compare statusHistory and the first event exactly.
        window.clear();
    }
};

// Each row goes through two paths, the poll buffers and the direct readPlcMode, and starts from
// both values of plcRunning. A path that left the flag alone by mistake would pass from one
// starting value but not from both.
TEST_F(PollTest, ModeTable) {
    const struct {
        uint8_t mode, sub;
        const char* label;
        int running;  // -1: as it was
    } cases[] = {
        {1, 0, "RUN", 1},  {1, 7, "RUN", 1},   {2, 3, "TERM RUN", 1}, {2, 0, "TERM STOP", 0},
        {4, 3, "STOP", 0}, {2, 1, "keep", -1}, {0, 0, "keep", -1},    {3, 3, "keep", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.sub));
        for (bool before : {false, true}) {
            // A row with -1 expects the flag to come out as it went in; for 2/1 that is false in
            // the first round and true in the second.
            const bool expected = c.running < 0 ? before : c.running == 1;
            // The text "keep" is a marker: rows that expect it prove that the label was not
            // written at all, not merely written with the same text.
            window.labels[control::kPlcState].text = "keep";
            proc.session().plcRunning = before;
            // The mode is system byte 266 and the sub mode byte 265, so the lower address holds
            // the second half of the pair. With 2 in byte 266, a 3 in byte 265 gives TERM RUN and
            // a 0 gives TERM STOP.
            plc.setSystemByte(266, c.mode);
            plc.setSystemByte(265, c.sub);
            plc.deliverPoll();
            proc.pollTick();
            EXPECT_EQ(window.labels[control::kPlcState].text, c.label);
            EXPECT_EQ(proc.session().plcRunning, expected);

            // The tick has already set the label and the flag. Without this reset, a direct read
            // that did nothing would still pass.
            window.labels[control::kPlcState].text = "keep";
            proc.session().plcRunning = before;
            // The result tells whether the read worked, not whether the code was known: 0/0 also
            // returns true while changing nothing.
            EXPECT_TRUE(proc.readPlcMode());
            EXPECT_EQ(window.labels[control::kPlcState].text, c.label);
            EXPECT_EQ(proc.session().plcRunning, expected);
        }
    }
}

TEST_F(PollTest, TickShowsModuleStatusFromBuffers) {
    // The status words sit at fixed offsets from the slot's base 1664: the mode word at +0, the
    // scan time at +2 and the longest scan time at +3.
    plc.setWord(1664, 0x0080);
    plc.setWord(1666, 42);
    plc.setWord(1667, 99);
    // The tick refreshes mode and times but must leave the version as it was, so a text is put
    // there beforehand to be found again.
    window.texts[control::kVersion] = "V 5";
    plc.deliverPoll();
    proc.pollTick();
    EXPECT_EQ(window.text(control::kModuleMode), "- Run -");
    EXPECT_EQ(window.text(control::kScanTime), "42 us");
    EXPECT_EQ(window.text(control::kMaxScanTime), "99 us");
    EXPECT_EQ(window.text(control::kVersion), "V 5");
    EXPECT_EQ(window.statusHistory, std::vector<std::string>{T(1002)});
    // The timer is stopped before the tick's first visible action and started after its last one,
    // so other window events fall between the two.
    EXPECT_EQ(window.events.front(), "timer stop");
    EXPECT_EQ(window.lastEvent(), "timer start");
}

// There is no deliverPoll here, so the PLC mode and module mode stay untouched, while the
// connection texts and the buttons are still updated by the tick.
TEST_F(PollTest, TickBeforeAnyDataStillShowsConnection) {
    window.labels[control::kPlcState].text = "....";
    // Disabled first, so that finding it enabled afterwards can only come from the tick.
    window.setEnabled(control::kWrite, false);
    proc.pollTick();
    EXPECT_EQ(window.labels[control::kPlcState].text, "....");
    EXPECT_EQ(window.text(control::kModuleMode), "");
    EXPECT_TRUE(window.isEnabled(control::kWrite));
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1004));
    EXPECT_EQ(window.text(control::kCommInfo), T(1057));
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(PollTest, SilentPlcAndItsReturn) {
    window.slotEntries = {" --Base0 Slot0--"};
    plc.setSystemByte(266, 1);  // RUN, still in the buffers once the PLC falls silent
    plc.deliverPoll();
    // Reported after the delivery, so the buffers hold a valid RUN and the silence at the same
    // time. The tick must let the silence win and not show the old mode.
    plc.reportNoResponse();
    proc.pollTick();
    // A position of -1 means the event was never recorded; checking the final label alone would
    // miss a RUN shown briefly and then replaced.
    EXPECT_EQ(window.position("label 1102 RUN"), -1);
    EXPECT_FALSE(proc.session().plcRunning);
    EXPECT_TRUE(window.slotEntries.empty());
    EXPECT_EQ(window.labels[control::kPlcState].text, T(1054));
    EXPECT_EQ(window.labels[control::kPlcState].background, colour::kStopped);
    EXPECT_EQ(window.lastStatus(), T(1055));
    EXPECT_EQ(proc.session().statusText, T(1055));
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1003));
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(window.isEnabled(id)) << id;
    EXPECT_EQ(window.labels[control::kConsistency].text, "...");
    EXPECT_EQ(window.text(control::kCommInfo), T(1056));
    EXPECT_EQ(proc.session().commInfoText, T(1056));
    // The timer keeps running and the session stays on-line with its slot, because it is a later
    // tick that notices the PLC's return.
    EXPECT_TRUE(window.timerRunning);
    EXPECT_EQ(proc.session().online, true);
    EXPECT_EQ(cfg.curSlot, 0);

    // One fresh delivery ends the silent state. The tick enables the buttons again, but the slot
    // list stays empty, as the tick does not fill it.
    plc.deliverPoll();
    proc.pollTick();
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(window.isEnabled(id)) << id;
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1004));
    EXPECT_EQ(window.text(control::kCommInfo), T(1057));
    EXPECT_TRUE(window.slotEntries.empty());
}

// The consistency label keeps readable text in every state: after the white text of "不同",
// a silent PLC's "..." comes in the window's text colour, not white on the button face.
TEST_F(PollTest, ConsistencyLabelStaysReadableAfterDiffers) {
    cfg.inputMode[0] = 3;  // differs from the transferred copy
    proc.showConsistency();
    // These are preconditions: if the label were not white by now, the check of its colour after
    // the silence would prove nothing.
    ASSERT_EQ(window.labels[control::kConsistency].text, T(1005));
    ASSERT_EQ(window.labels[control::kConsistency].textColour, colour::kWhite);
    plc.reportNoResponse();
    proc.pollTick();
    EXPECT_EQ(window.labels[control::kConsistency].text, "...");
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kButtonFace);
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kWindowText);
}

TEST_F(PollTest, ModeReadFailure) {
    // The predicate fails just the transfer that starts at address 265, the lower of the two mode
    // bytes.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.address == 265; };
    EXPECT_FALSE(proc.readPlcMode());
    EXPECT_EQ(window.lastStatus(), T(1034));
}

// Entries 0 to 3 of the result belong to the inputs, 4 to 7 to the outputs. An input's label can
// depend on its neighbour: code 4 on input 1 gives 1001 while input 0 holds 2, but 1049 while
// input 0 holds 3. Input 3 behaves alike with code 5 and input 2.
TEST(FunctionLabels, Table) {
    const struct {
        std::array<uint32_t, 4> in, out;
        std::array<int, 8> ids;  // 0 = unchanged
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {1001, 1001, 1001, 1001, 1001, 1001, 1001, 1001}},
        {{2, 4, 1, 5}, {1, 2, 4, 3}, {1047, 1001, 1046, 1050, 1051, 1052, 1053, 1139}},
        {{3, 4, 2, 5}, {3, 3, 2, 2}, {1048, 1049, 1047, 1001, 1139, 1139, 1052, 1052}},
        {{1, 1, 3, 3}, {2, 0, 0, 0}, {1046, 1046, 1048, 1048, 1052, 1001, 1001, 1001}},
        // Codes a field does not know leave it as it was.
        {{4, 2, 5, 2}, {5, 1, 9, 4}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 5, 0, 0}, {0, 0, 0, 0}, {1046, 0, 1001, 1001, 1001, 1001, 1001, 1001}},
    };
    for (const auto& c : cases) {
        PersistentConfig cfg;
        cfg.inputMode = c.in;
        cfg.outputMode = c.out;
        const auto ids = functionLabelMessages(cfg);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            // An absent id becomes 0 here, which is how the table writes a label that is to stay
            // unchanged.
            EXPECT_EQ(ids[i].value_or(0), c.ids[i]);
        }
    }
}

// The connection name arrives cut at a byte limit; the display keeps whole characters.
TEST(WholeCharacters, DropsOnlyAnIncompleteLastCharacter) {
    // A lead byte announces the length: E4 promises three bytes, so with one or two present the
    // whole fragment goes, while C3 A9 is complete and stays. Four-byte characters are cut the
    // same way, which can leave an empty string.
    const struct {
        std::string in, out;
    } cases[] = {
        {"PLC-1", "PLC-1"},
        {"", ""},
        {"一二", "一二"},
        {"一\xE4\xBA", "一"},  // two of the three bytes of 二
        {"一\xE4", "一"},
        {"ab\xC3", "ab"},
        {"ab\xC3\xA9", "ab\xC3\xA9"},
        {"\xF0\x9F\x98", ""},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x80\x80", "\x80\x80"},  // no lead byte: left as it is
    };
    // PrintToString escapes bytes that are not printable, so a failing row can be read even when
    // its input is broken UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(wholeCharacters(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(SlotEntries, RoundTrip) {
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(slotOfEntry(slotEntryText(slot)), slot);
    EXPECT_EQ(slotEntryText(2), " --Base0 Slot2--");
    // The leading blank is part of the entry. Text that does not match exactly gives -1, the same
    // value the record uses for no slot selected.
    EXPECT_EQ(slotOfEntry("--Base0 Slot2--"), -1);
}

}  // namespace
}  // namespace merix::test
