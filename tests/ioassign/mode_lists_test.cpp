/*
 * Checks the function lists: which items each layout offers, which layout the other lists' codes
 * put in force, and which item a record's code selects. The data runs in that order, from the
 * record's codes to a layout, from the layout to its items, and from the code to a position in
 * them. A code that the current layout does not offer is shown as item 0, while the record keeps
 * it.
 */
#include "ioassign/mode_lists.h"

#include <gtest/gtest.h>

#include <set>

namespace merix::io {
namespace {

// Works on a named layout and not on a record, so a test can ask for any layout without setting up
// the codes that lead to it.
std::vector<int> messagesOf(ModeList list, Layout layout) {
    std::vector<int> ids;
    for (const ListItem& item : layoutItems(list, layout))
        ids.push_back(item.messageId);
    return ids;
}

std::vector<uint32_t> codesOf(std::span<const ListItem> items) {
    std::vector<uint32_t> codes;
    for (const ListItem& item : items)
        codes.push_back(item.code);
    return codes;
}

// Position tables by hand: code, then its position in each layout column.
TEST(PositionTables, MatchTheLayoutsByHand) {
    using R = PositionRow;
    // Position 0 stands both for item 0 itself and for a code the layout does not offer. C's
    // columns are full, without counters and without quadrature, so code 1 with {1, 0, 1} is at
    // row 1 in the first and last and absent from the middle one.
    const std::vector<std::pair<ModeList, std::vector<R>>> cases{
        {ModeList::InputA, {R{0, {0}}, R{1, {1}}, R{2, {2}}, R{3, {3}}, R{4, {0}}, R{5, {0}}}},
        {ModeList::InputB, {R{0, {0}}, R{1, {2}}, R{2, {0}}, R{3, {1}}, R{4, {3}}, R{5, {0}}}},
        {ModeList::InputC,
         {R{0, {0, 0, 0}}, R{1, {1, 0, 1}}, R{2, {2, 0, 0}}, R{3, {3, 1, 2}}, R{4, {0, 0, 0}},
          R{5, {0, 0, 0}}}},
        {ModeList::InputD,
         {R{0, {0, 0}}, R{1, {2, 0}}, R{2, {0, 0}}, R{3, {1, 1}}, R{4, {3, 2}}, R{5, {4, 3}}}},
        {ModeList::Out0, {R{0, {0, 0}}, R{1, {1, 0}}, R{2, {3, 2}}, R{3, {2, 1}}, R{4, {4, 3}}}},
        {ModeList::Out1, {R{0, {0}}, R{1, {0}}, R{2, {2}}, R{3, {1}}, R{4, {0}}}},
        {ModeList::Out2, {R{0, {0, 0}}, R{1, {1, 0}}, R{2, {3, 2}}, R{3, {2, 1}}, R{4, {4, 3}}}},
        {ModeList::Out3, {R{0, {0}}, R{1, {0}}, R{2, {2}}, R{3, {1}}, R{4, {0}}}},
    };
    for (const auto& [list, rows] : cases)
        EXPECT_EQ(positionTable(list), rows) << static_cast<int>(list);
}

TEST(Layouts, ItemTextsInListOrder) {
    EXPECT_EQ(messagesOf(ModeList::InputB, Layout::Full), (std::vector{1001, 1048, 1067, 1068}));
    EXPECT_EQ(messagesOf(ModeList::InputC, Layout::WithoutCounters), (std::vector{1001, 1048}));
    EXPECT_EQ(messagesOf(ModeList::InputC, Layout::WithoutQuadrature),
              (std::vector{1001, 1069, 1048}));
    EXPECT_EQ(messagesOf(ModeList::InputD, Layout::Full),
              (std::vector{1001, 1048, 1071, 1072, 1073}));
    EXPECT_EQ(messagesOf(ModeList::Out0, Layout::Full),
              (std::vector{1001, 1074, 1139, 1075, 1053}));
    EXPECT_EQ(messagesOf(ModeList::Out2, Layout::WithoutPulse),
              (std::vector{1001, 1139, 1078, 1053}));
    EXPECT_EQ(messagesOf(ModeList::Out3, Layout::Full), (std::vector{1001, 1139, 1079}));
    // A layout that a list does not have gives no items at all, not even the one for code 0.
    EXPECT_TRUE(layoutItems(ModeList::InputA, Layout::WithoutPulse).empty());
}

// The lists offer, over all their layouts, exactly the codes each position takes.
TEST(Layouts, OfferExactlyTheCodesEachPositionTakes) {
    for (ModeList list : kModeLists) {
        // A set, because most codes turn up in several layouts of the same list and only need to
        // be offered once.
        std::set<uint32_t> offered;
        for (Layout layout : layoutsOf(list)) {
            for (uint32_t code : codesOf(layoutItems(list, layout)))
                offered.insert(code);
        }
        // The index is the position within the inputs or within the outputs, so it means nothing
        // without isOutputList to tell which of the two is meant.
        const int k = fieldIndex(list);
        // Runs past the largest code in the tables, 5 for inputs and 4 for outputs, so that codes
        // no list offers are checked as refused too.
        for (uint32_t code = 0; code < 8; ++code) {
            const bool takes =
                isOutputList(list) ? outputTakesCode(k, code) : inputTakesCode(k, code);
            EXPECT_EQ(offered.count(code) == 1, takes)
                << static_cast<int>(list) << " code " << code;
        }
    }
}

TEST(Layouts, ControlIdsBothWays) {
    // In the order of kModeLists. These are control ids, a separate range from message ids even
    // where the numbers coincide: 1048 is a list here and an item text in the layouts above.
    const std::vector<int> ids{1049, 1047, 1046, 1048, 1053, 1051, 1050, 1052};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(listControlId(kModeLists[i]), ids[i]);
        EXPECT_EQ(listOfControl(ids[i]), kModeLists[i]);
    }
    EXPECT_FALSE(listOfControl(1003));
}

// The codes put into the record, then the layouts expected for the four lists whose items depend
// on other lists.
struct LayoutCase {
    std::array<uint32_t, 4> in, out;
    Layout c, d, out0, out2;
};

TEST(LayoutRules, FollowTheCodesOfTheOtherLists) {
    using L = Layout;
    // The exclusions work both ways. Pulse on OUT0 removes all of C's counters; pulse on OUT2
    // removes C's quadrature and D's counter. In return a single counter on C removes OUT0's pulse
    // item, quadrature on C removes both pulse items, and a counter on D removes OUT2's.
    const LayoutCase cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, L::Full, L::Full, L::Full, L::Full},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, L::WithoutCounters, L::Full, L::Full, L::Full},
        {{0, 0, 0, 0}, {0, 0, 1, 0}, L::WithoutQuadrature, L::WithoutCounter, L::Full, L::Full},
        {{0, 0, 0, 0}, {1, 0, 1, 0}, L::WithoutCounters, L::WithoutCounter, L::Full, L::Full},
        {{0, 0, 1, 0}, {0, 0, 0, 0}, L::Full, L::Full, L::WithoutPulse, L::Full},
        {{0, 0, 2, 0}, {0, 0, 0, 0}, L::Full, L::Full, L::WithoutPulse, L::WithoutPulse},
        {{0, 0, 3, 1}, {0, 0, 0, 0}, L::Full, L::Full, L::Full, L::WithoutPulse},
        {{0, 0, 0, 0}, {4, 0, 4, 0}, L::Full, L::Full, L::Full, L::Full},  // PWM takes nothing
        // A code beyond the tables counts as 0.
        {{0, 0, 9, 9}, {9, 0, 9, 0}, L::Full, L::Full, L::Full, L::Full},
    };
    for (const LayoutCase& t : cases) {
        PersistentConfig c;
        c.inputMode = t.in;
        c.outputMode = t.out;
        EXPECT_EQ(layoutInForce(c, ModeList::InputC), t.c);
        EXPECT_EQ(layoutInForce(c, ModeList::InputD), t.d);
        EXPECT_EQ(layoutInForce(c, ModeList::Out0), t.out0);
        EXPECT_EQ(layoutInForce(c, ModeList::Out2), t.out2);
        // A's layout must stay the same in every case, whatever the other lists hold.
        EXPECT_EQ(layoutInForce(c, ModeList::InputA), L::Full);
    }
}

TEST(ListView, ACodeTheListDoesNotOfferShowsItemZero) {
    PersistentConfig c;
    c.inputMode = {9, 2, 1, 1};   // A beyond the table, B a code it never takes
    c.outputMode = {1, 0, 0, 0};  // ... and C counting beside pulse channel 1 (a loaded file)
    EXPECT_EQ(listView(c, ModeList::InputA).selected, 0);
    EXPECT_EQ(listView(c, ModeList::InputB).selected, 0);
    // C holds code 1, but the pulse on OUT0 has put the layout without counters in force, so there
    // is no item to select.
    EXPECT_EQ(listView(c, ModeList::InputC).selected, 0);
    // D is unaffected, as OUT2 has no pulse: its code 1 is at row 2 of the full list, after the
    // plain input.
    EXPECT_EQ(listView(c, ModeList::InputD).selected, 2);
    // The two readings differ only for a code beyond the table: rules work with the effective 0,
    // while recordCode returns the stored 9.
    EXPECT_EQ(effectiveCode(c, ModeList::InputA), 0u);
    EXPECT_EQ(recordCode(c, ModeList::InputA), 9u);
    EXPECT_EQ(listView(c, ModeList::Out0).selected, 0);  // no pulse item beside counting C
}

}  // namespace
}  // namespace merix::io
