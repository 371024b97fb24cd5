/*
 * Checks how picking a mode for one input or output limits, resets or greys the others. Tests pick
 * by code through pickCode, which finds the code's position in the list's current layout and hands
 * it to pick; they then look at the stored codes, the list views and the returned effects. Layouts
 * depend on earlier picks, so the order of picks within a test matters. The fixture's tests start
 * from a default record, while the InitAssignment tests fill the record first and then apply the
 * rules to it.
 */
#include "ioassign/assignment.h"

#include <gtest/gtest.h>

namespace merix::io {
namespace {

// Codes in display order, which is not numeric: a full output list reads 0, 1, 3, 2, 4, so a
// position must not be used as a code.
std::vector<uint32_t> codesShown(const PersistentConfig& c, ModeList list) {
    std::vector<uint32_t> codes;
    for (const ListItem& item : listView(c, list).items)
        codes.push_back(item.code);
    return codes;
}

// Picks the item that stands for `code` in the list's current layout.
PickEffects pickCode(ModuleConfig& c, ModeList list, uint32_t code) {
    // Taken afresh on each call, since earlier picks can remove items and shift the rest: once
    // Out0 loses code 1, code 3 moves from position 2 to position 1.
    const ListView view = listView(c, list);
    for (std::size_t i = 0; i < view.items.size(); ++i) {
        if (view.items[i].code == code)
            return pick(c, list, static_cast<int>(i));
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller gets empty effects
    // here.
    ADD_FAILURE() << "list " << static_cast<int>(list) << " offers no code " << code;
    return {};
}

class Assignment : public testing::Test {
  protected:
    // googletest builds a new fixture object for each test, so no pick carries over from one to
    // the next.
    void SetUp() override { initAssignment(c); }
    ModuleConfig c;
};

TEST_F(Assignment, QuadratureOnATakesB) {
    // B gets a mode first, so that there is a code to reset and a panel to tear down.
    pickCode(c, ModeList::InputB, 1);
    const PickEffects e = pickCode(c, ModeList::InputA, 2);
    EXPECT_EQ(c.inputMode[1], 0u);
    EXPECT_EQ(listView(c, ModeList::InputB).selected, 0);
    EXPECT_FALSE(listView(c, ModeList::InputB).enabled);
    EXPECT_TRUE(e.rebuilds(0));
    EXPECT_TRUE(e.rebuilds(1));  // B's panel is torn down
    EXPECT_TRUE(e.refreshes(ModeList::InputB));

    // Leaving quadrature enables B again but does not bring back its former code 1. B was at 0
    // before and after this pick, so its panel needs no rebuild.
    const PickEffects back = pickCode(c, ModeList::InputA, 3);
    EXPECT_TRUE(listView(c, ModeList::InputB).enabled);
    EXPECT_EQ(c.inputMode[1], 0u);
    EXPECT_FALSE(back.rebuilds(1));
}

TEST_F(Assignment, QuadratureOnCTakesDAndBothPulseChannels) {
    pickCode(c, ModeList::InputD, 1);
    const PickEffects e = pickCode(c, ModeList::InputC, 2);
    EXPECT_EQ(c.inputMode[3], 0u);
    EXPECT_FALSE(listView(c, ModeList::InputD).enabled);
    EXPECT_TRUE(e.rebuilds(3));
    EXPECT_TRUE(e.refreshes(ModeList::Out0) && e.refreshes(ModeList::Out2));
    // Code 1, the pulse output, is gone from both lists while C is at 2.
    EXPECT_EQ(codesShown(c, ModeList::Out0), (std::vector<uint32_t>{0, 3, 2, 4}));
    EXPECT_EQ(codesShown(c, ModeList::Out2), (std::vector<uint32_t>{0, 3, 2, 4}));
}

TEST_F(Assignment, SinglePhaseCTakesOnlyPulseChannel1) {
    pickCode(c, ModeList::InputC, 1);
    EXPECT_EQ(codesShown(c, ModeList::Out0), (std::vector<uint32_t>{0, 3, 2, 4}));
    // D is still unassigned, so Out2 keeps its code 1.
    EXPECT_EQ(codesShown(c, ModeList::Out2), (std::vector<uint32_t>{0, 1, 3, 2, 4}));
}

TEST_F(Assignment, SinglePhaseDTakesPulseChannel2WhateverCDoes) {
    pickCode(c, ModeList::InputD, 1);
    // D stays at 1 while C moves to 3 and then to 0; neither move gives Out2 its code 1 back.
    for (uint32_t cCode : {3u, 0u}) {
        pickCode(c, ModeList::InputC, cCode);
        EXPECT_EQ(codesShown(c, ModeList::Out2), (std::vector<uint32_t>{0, 3, 2, 4})) << cCode;
    }
}

TEST_F(Assignment, PulseChannel1TakesOut1AndCsCountersAndOpensTheProfile) {
    pickCode(c, ModeList::Out1, 3);
    const PickEffects e = pickCode(c, ModeList::Out0, 1);
    EXPECT_EQ(c.outputMode[1], 0u);
    EXPECT_FALSE(listView(c, ModeList::Out1).enabled);
    EXPECT_EQ(listView(c, ModeList::Out1).selected, 0);
    // The exclusion works both ways: C at 1 or 2 hides code 1 on Out0, and Out0 at 1 hides codes 1
    // and 2 on C.
    EXPECT_EQ(codesShown(c, ModeList::InputC), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{1, 0}));
    EXPECT_EQ(e.open, Editor::PulseProfile);
    EXPECT_EQ(e.channel, 0);
    EXPECT_TRUE(e.refreshes(ModeList::InputC));
}

TEST_F(Assignment, PulseChannel2ShrinksCAndD) {
    const PickEffects e = pickCode(c, ModeList::Out2, 1);
    // C loses only code 2, which would need D as well; its code 1 depends on pulse channel 1,
    // still free here. D loses code 1.
    EXPECT_EQ(codesShown(c, ModeList::InputC), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(codesShown(c, ModeList::InputD), (std::vector<uint32_t>{0, 3, 4, 5}));
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{0, 1}));
    EXPECT_TRUE(e.refreshes(ModeList::InputC) && e.refreshes(ModeList::InputD));
}

TEST_F(Assignment, PwmOnOut2ResetsOut3ButLeavesItUsable) {
    pickCode(c, ModeList::Out3, 2);
    const PickEffects e = pickCode(c, ModeList::Out2, 4);
    EXPECT_EQ(c.outputMode[3], 0u);
    EXPECT_TRUE(listView(c, ModeList::Out3).enabled);
    EXPECT_EQ(e.open, Editor::Pwm);
    // Channels count from 0 and cover two outputs each: Out0 reports channel 0 and Out2 channel 1,
    // the same index as in the enabled flags.
    EXPECT_EQ(e.channel, 1);
    EXPECT_EQ(c.pwmChanEnabled, (std::array<uint32_t, 2>{0, 1}));
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
}

TEST_F(Assignment, PickingTheSelectedPulseItemAgainReopensTheEditor) {
    pickCode(c, ModeList::Out0, 1);
    c.pulseChanEnabled = {};  // the editor clears both flags when it closes
    // Picking the item already selected is not a no-op: it opens the editor and sets the flag
    // again.
    const PickEffects again = pick(c, ModeList::Out0, listView(c, ModeList::Out0).selected);
    EXPECT_EQ(again.open, Editor::PulseProfile);
    EXPECT_EQ(c.pulseChanEnabled[0], 1u);
}

TEST_F(Assignment, APositionTheLayoutLacksChangesNothing) {
    pickCode(c, ModeList::Out0, 1);  // C now shows two items
    // C's items are codes 0 and 3, so position 2 is the first one past the end. The copy is taken
    // after the valid pick, so the comparison covers just the refused ones.
    const ModuleConfig before = c;
    EXPECT_EQ(pick(c, ModeList::InputC, 2), PickEffects{});
    EXPECT_EQ(pick(c, ModeList::InputC, -1), PickEffects{});
    EXPECT_EQ(pick(c, ModeList::Out1, 1), PickEffects{});  // greyed beside pulse channel 1
    EXPECT_EQ(c.persistent(), before.persistent());
}

TEST_F(Assignment, MatchAndPlainOutputsTakeNothing) {
    pickCode(c, ModeList::Out0, 2);
    pickCode(c, ModeList::Out1, 3);
    const PickEffects e = pickCode(c, ModeList::Out0, 3);
    EXPECT_EQ(c.outputMode[1], 3u);
    EXPECT_EQ(e.open, Editor::None);
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
}

TEST(InitAssignment, AppliesThePartnerRulesToTheRecord) {
    ModuleConfig c;
    // OUT0 at 4 resets OUT1 and OUT2 at 1 resets OUT3. A at 2 resets B, while C at 0 lets D keep
    // its 3.
    c.outputMode = {4, 3, 1, 2};
    c.inputMode = {2, 1, 0, 3};
    const PickEffects e = initAssignment(c);
    EXPECT_EQ(c.outputMode, (std::array<uint32_t, 4>{4, 0, 1, 0}));
    EXPECT_EQ(c.inputMode, (std::array<uint32_t, 4>{2, 0, 0, 3}));
    EXPECT_TRUE(listView(c, ModeList::Out1).enabled);   // beside PWM
    EXPECT_FALSE(listView(c, ModeList::Out3).enabled);  // beside pulse
    EXPECT_FALSE(listView(c, ModeList::InputB).enabled);
    EXPECT_EQ(e.open, Editor::None);  // opening the dialog opens no editor
    // Includes lists and panels whose code did not change, such as input C's.
    for (ModeList list : kModeLists)
        EXPECT_TRUE(e.refreshes(list));
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(e.rebuilds(k));
}

TEST(InitAssignment, KeepsCodesBeyondTheTablesUntilTheUserPicks) {
    ModuleConfig c;
    // No list has an item for 9, 7, 12 or 6. Such codes trigger no partner rule, so B, OUT1 and
    // OUT3 keep theirs.
    c.inputMode = {9, 1, 7, 0};
    c.outputMode = {12, 3, 6, 2};
    initAssignment(c);
    EXPECT_EQ(c.inputMode, (std::array<uint32_t, 4>{9, 1, 7, 0}));
    EXPECT_EQ(c.outputMode, (std::array<uint32_t, 4>{12, 3, 6, 2}));  // OUT1, OUT3 untouched
    // The list shows position 0 although the record still holds 9.
    EXPECT_EQ(listView(c, ModeList::InputA).selected, 0);
    EXPECT_EQ(listView(c, ModeList::Out0).selected, 0);
    EXPECT_TRUE(listView(c, ModeList::InputB).enabled);
    EXPECT_TRUE(listView(c, ModeList::Out1).enabled);

    // Position 0 is already the one shown, yet picking it must still write 0 over the stored 9.
    pick(c, ModeList::InputA, 0);  // the user picks "未 分 配"
    EXPECT_EQ(c.inputMode[0], 0u);
}

}  // namespace
}  // namespace merix::io
