/*
 * Checks the input panels as plain values, with no dialog or widget created. A record of settings
 * and an input index go into panelRows, which answers with the rows to show: ids, rectangles,
 * items, texts and the field each row stores into. The edit functions go the other way: they take
 * a selection or typed text, write the record and return what the dialog has to report or reset.
 * The last tests cover the step to the dialog builder, where a panel control becomes a control
 * template, and the mapping from control ids back to input and row.
 */
#include "ioassign/input_panels.h"

#include <gtest/gtest.h>

#include "ioassign/assignment.h"

namespace merix::io {
namespace {

// Inputs 0 to 3 are A to D. Code 1 is a single counter, 2 a quadrature counter, 3 a plain input.
// The other fields keep their defaults, and several tests count on those being 0.
PersistentConfig withInput(int input, uint32_t code) {
    PersistentConfig c;
    c.inputMode[input] = code;
    return c;
}

// Comparing the whole id list checks the number of rows, their order and their ids in one go.
std::vector<int> valueIds(const std::vector<PanelRowView>& rows) {
    std::vector<int> ids;
    for (const PanelRowView& r : rows)
        ids.push_back(r.value.id);
    return ids;
}

struct RowsCase {
    int input;
    uint32_t code;
    std::vector<int> ids;
    int captionMessage;  // row 1
    PanelControlKind primaryKind;
};

TEST(PanelRows, PerInputAndCode) {
    using K = PanelControlKind;
    // A counter has four rows, a plain input one. The ids follow no single stride: the first three
    // rows of an input are consecutive, but the preset ids form their own run 106 to 109, so C has
    // 116, 117, 118 and then 108.
    const RowsCase cases[] = {
        {0, 1, {102, 103, 104, 106}, 1084, K::DropDownList},
        {0, 2, {102, 103, 104, 106}, 1087, K::DropDownList},
        {0, 3, {102}, 1088, K::DropDownWithEdit},
        {1, 1, {112, 113, 114, 107}, 1084, K::DropDownList},
        {1, 3, {112}, 1088, K::DropDownWithEdit},
        {2, 2, {116, 117, 118, 108}, 1087, K::DropDownList},
        {3, 1, {120, 121, 122, 109}, 1084, K::DropDownList},
        {3, 3, {120}, 1088, K::DropDownWithEdit},
    };
    for (const RowsCase& t : cases) {
        const auto rows = panelRows(withInput(t.input, t.code), t.input);
        EXPECT_EQ(valueIds(rows), t.ids) << t.input << "/" << t.code;
        // Stops the test here, since indexing row 0 of an empty vector below would be undefined.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].caption.text.messageId, t.captionMessage);
        // Captions share this id, so a caption cannot be told from another by its id.
        EXPECT_EQ(rows[0].caption.id, 0xFFFF);
        EXPECT_EQ(rows[0].value.kind, t.primaryKind);
    }
    // Code 0 is an unassigned input and the others are unknown codes; neither gets a panel.
    for (uint32_t code : {0u, 4u, 5u, 9u})
        EXPECT_TRUE(panelRows(withInput(3, code), 3).empty()) << code;
    // B and D take no quadrature counter: a loaded code 2 counts as 0.
    EXPECT_TRUE(panelRows(withInput(1, 2), 1).empty());
}

// Rows lie 25 pixels apart, and each caption starts 5 pixels below the top of its value box. The
// drop-down rectangles include the opened list, which is why row 1 reaches from 330 to 450
// although row 2 already starts at 355.
TEST(PanelRows, PixelPlacesOfACounterPanelOnC) {
    PersistentConfig c = withInput(2, 1);
    const auto rows = panelRows(c, 2);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].caption.rect, (PixelRect{310, 335, 365, 350}));
    EXPECT_EQ(rows[0].value.rect, (PixelRect{390, 330, 470, 450}));
    EXPECT_EQ(rows[1].caption.rect, (PixelRect{310, 360, 365, 375}));
    EXPECT_EQ(rows[1].value.rect, (PixelRect{390, 355, 470, 475}));
    EXPECT_EQ(rows[2].caption.rect, (PixelRect{310, 385, 385, 400}));
    EXPECT_EQ(rows[2].value.rect, (PixelRect{390, 380, 470, 400}));
    EXPECT_EQ(rows[3].caption.rect, (PixelRect{310, 410, 385, 425}));
    EXPECT_EQ(rows[3].value.rect, (PixelRect{390, 405, 470, 425}));
    EXPECT_EQ(rows[1].caption.text.messageId, 1091);
    EXPECT_EQ(rows[2].caption.text.messageId, 1092);
    EXPECT_EQ(rows[3].caption.text.messageId, 1093);
    // Input A's first box is shorter.
    EXPECT_EQ(panelRows(withInput(0, 3), 0)[0].value.rect, (PixelRect{390, 100, 470, 180}));
    EXPECT_EQ(kPanelFont.faceMessage, 1080);
}

TEST(PanelRows, ShowTheRecordsValues) {
    PersistentConfig c = withInput(2, 1);
    c.activeEdge[2] = 2;
    c.countMode[2] = 1;
    c.matchHoldTime[2] = 250;
    // The top bit is the minus sign and the remaining hex digits are read as decimal digits, so
    // 0x80000120 shows as "-120".
    c.presetValue[2] = 0x80000120;
    auto rows = panelRows(c, 2);
    EXPECT_EQ(rows[0].items.size(), 3u);
    EXPECT_EQ(rows[0].items[2].messageId, 1083);
    EXPECT_EQ(rows[0].selected, 2);
    EXPECT_EQ(rows[1].selected, 1);
    EXPECT_EQ(rows[2].text, "250");
    EXPECT_TRUE(rows[2].value.enabled);
    EXPECT_EQ(rows[3].text, "-120");
    EXPECT_EQ(rows[0].stores, PanelField::ActiveEdge);
    EXPECT_EQ(rows[1].stores, PanelField::CountMode);
    EXPECT_EQ(rows[2].stores, PanelField::MatchHoldTime);
    // A row points to the shared check object, so the comparison is by address; a row without a
    // range check holds null.
    EXPECT_EQ(rows[2].check, &kHoldTimeCheck);
    EXPECT_EQ(rows[3].stores, PanelField::PresetValue);
    EXPECT_EQ(rows[0].check, nullptr);

    // The rows describe the record as it was when they were made, so they are asked for again
    // after the change. The hold time row stays in the panel but is disabled while the count mode
    // is 0.
    c.countMode[2] = 0;
    EXPECT_FALSE(panelRows(c, 2)[2].value.enabled);

    PersistentConfig q = withInput(2, 2);
    // The multiplier is stored per pair of inputs, not per input: input 2 reads entry 1.
    q.countRate[1] = 1;
    EXPECT_EQ(panelRows(q, 2)[0].selected, 1);  // C's multiplier is the C+D pair's
    EXPECT_EQ(panelRows(q, 2)[0].stores, PanelField::CountRate);

    PersistentConfig plain = withInput(1, 3);
    plain.filterTime[1] = 25;
    rows = panelRows(plain, 1);
    // Item n reads "n ms" for 0 to 99, so the stored time doubles as the item index: 25 selects
    // item 25.
    ASSERT_EQ(rows[0].items.size(), 100u);
    EXPECT_EQ(rows[0].items[0].literal, "0ms");
    EXPECT_EQ(rows[0].items[99].literal, "99ms");
    EXPECT_EQ(rows[0].selected, 25);
    EXPECT_EQ(rows[0].stores, PanelField::FilterTime);
    EXPECT_EQ(rows[0].check, &kFilterTimeCheck);
}

// Each call passes the whole text as it stands after a keystroke, not the key alone. Reading stops
// at the first character after the digits, so an item's own text such as "12ms" gives 12. An empty
// PanelCheck means there is nothing to report.
TEST(PanelChecks, TypedFilterTimeIsCheckedAtEveryKeystroke) {
    PersistentConfig c = withInput(0, 3);
    EXPECT_EQ(filterTextEdited(c, 0, "1"), PanelCheck{});
    EXPECT_EQ(c.filterTime[0], 1);
    EXPECT_EQ(filterTextEdited(c, 0, "15"), PanelCheck{});
    EXPECT_EQ(c.filterTime[0], 15);
    EXPECT_EQ(filterTextEdited(c, 0, "12ms"), PanelCheck{});
    EXPECT_EQ(c.filterTime[0], 12);
    // A refused filter time brings a message and puts the drop-down back on item 0; the text
    // member stays unset, unlike for the hold time.
    const PanelCheck reset{1094, std::nullopt, 0};
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits, passing as a valid time if the range were
    // tested after narrowing.
    for (const char* text : {"150", "-5", "99999999999", "4294967296"}) {
        // Starts from a value other than 0, so that the 0 expected afterwards proves the field was
        // written.
        c.filterTime[0] = 7;
        EXPECT_EQ(filterTextEdited(c, 0, text), reset) << text;
        EXPECT_EQ(c.filterTime[0], 0) << text;
    }
    EXPECT_EQ(filterTextEdited(c, 0, ""), PanelCheck{});  // no digits read as 0
}

TEST(PanelChecks, HoldTimeOnlyWhileTheCounterResets) {
    PersistentConfig c = withInput(1, 1);
    // The result tells whether the hold time box is to be enabled: false for mode 0, true for mode
    // 1.
    EXPECT_FALSE(countModeSelected(c, 1, 0));
    // The text is one that is refused in the other mode, so an empty result shows that the check
    // was skipped, not passed.
    EXPECT_EQ(holdTimeEdited(c, 1, "10000"), PanelCheck{});  // ignored while "计数继续"
    EXPECT_EQ(c.matchHoldTime[1], 0);

    EXPECT_TRUE(countModeSelected(c, 1, 1));
    EXPECT_EQ(c.countMode[1], 1);
    EXPECT_EQ(holdTimeEdited(c, 1, "1000"), PanelCheck{});
    EXPECT_EQ(c.matchHoldTime[1], 1000);
    // The hold time is a plain edit, so its reset is the text "0" and no item index.
    const PanelCheck reset{1095, std::string("0"), std::nullopt};
    // 2147483648 is one more than a signed 32-bit integer can hold.
    for (const char* text : {"10000", "-1", "2147483648"}) {
        EXPECT_EQ(holdTimeEdited(c, 1, text), reset) << text;
        EXPECT_EQ(c.matchHoldTime[1], 0);
    }
}

// The code in the record is looked up at each call: the same row writes the active edge for code
// 1, the pair's multiplier for code 2 and the filter time for code 3.
TEST(PanelChecks, RowOneStoresIntoTheFieldOfTheCode) {
    PersistentConfig c = withInput(2, 1);
    primarySelected(c, 2, 1);
    EXPECT_EQ(c.activeEdge[2], 1);
    c.inputMode[2] = 2;
    primarySelected(c, 2, 1);
    EXPECT_EQ(c.countRate[1], 1);
    c.inputMode[2] = 3;
    primarySelected(c, 2, 42);
    EXPECT_EQ(c.filterTime[2], 42);
    // An index of -1 means no item is selected; the stored value must survive it.
    primarySelected(c, 2, -1);
    EXPECT_EQ(c.filterTime[2], 42);
}

TEST(PanelChecks, PresetTakesTheSignedEditsValue) {
    PersistentConfig c = withInput(3, 1);
    EXPECT_EQ(presetEdited(c, 3, "-120").value, 0x80000120u);
    EXPECT_EQ(c.presetValue[3], 0x80000120u);
    // Malformed text does not keep the previous preset: the field becomes 0 and the message is
    // handed back to the caller.
    const EditValue bad = presetEdited(c, 3, "-1a");
    EXPECT_EQ(bad.messageId, msg::kBadNumberFormat);
    EXPECT_EQ(c.presetValue[3], 0u);
}

// Switching A from a counter to a plain input drops rows 2 to 4 and keeps their values.
TEST(PanelChecks, SwitchingFunctionKeepsTheCountersValues) {
    ModuleConfig c;
    c.inputMode[0] = 1;
    c.countMode[0] = 1;
    c.matchHoldTime[0] = 77;
    c.presetValue[0] = 0x1234;
    const PickEffects e = pick(c, ModeList::InputA, 3);
    // The pick changes the record and only reports that the panel of input 0 has to be built
    // again.
    EXPECT_TRUE(e.rebuilds(0));
    EXPECT_EQ(panelRows(c, 0).size(), 1u);
    EXPECT_EQ(c.countMode[0], 1);
    EXPECT_EQ(c.matchHoldTime[0], 77);
    EXPECT_EQ(c.presetValue[0], 0x1234u);
}

// With pulse channel 1 on OUT0, C's filter box changes filterTime[2] and nothing else.
TEST(PanelChecks, FilterOnCBesidePulseChannel1) {
    ModuleConfig c;
    c.outputMode[0] = 1;
    c.inputMode[2] = 3;
    // A copy taken before the edit; comparing whole records afterwards catches a write to any
    // other persistent field.
    const PersistentConfig before = c.persistent();
    primarySelected(c, 2, 30);
    PersistentConfig expected = before;
    expected.filterTime[2] = 30;
    EXPECT_EQ(c.persistent(), expected);
    EXPECT_EQ(panelRows(c, 2)[0].caption.text.messageId, 1088);
}

// What the builder is given for each kind of panel control: the toolkit kind and style, the id,
// the pixel rectangle with a drop-down list closed, and a disabled control disabled.
TEST(PanelControls, TemplatesForTheBuilder) {
    namespace style = ui::style;
    // The two rectangle types differ: a PixelRect holds left, top, right and bottom, a DialogRect
    // left, top, width and height. So {10, 20, 110, 35} becomes {10, 20, 100, 15}. Both drop-down
    // kinds map to the same toolkit kind and differ only in the editable style.
    struct Case {
        PanelControl control;
        ui::ControlKind kind;
        uint32_t style;
        ui::DialogRect rect;
    };
    const PixelRect r{10, 20, 110, 140};  // 100 x 120
    for (const Case& c : std::vector<Case>{
             {{kPanelCaptionId, PanelControlKind::Caption, {10, 20, 110, 35}, {}, true},
              ui::ControlKind::text,
              style::kNone,
              {10, 20, 100, 15}},
             {{102, PanelControlKind::DropDownList, r, {}, true},
              ui::ControlKind::dropDownList,
              style::kNone,
              {10, 20, 100, kClosedPanelListHeight}},
             {{103, PanelControlKind::DropDownWithEdit, r, {}, true},
              ui::ControlKind::dropDownList,
              style::kEditable,
              {10, 20, 100, kClosedPanelListHeight}},
             {{104, PanelControlKind::SunkenEdit, {10, 20, 110, 35}, {}, false},
              ui::ControlKind::edit,
              style::kDisabled,
              {10, 20, 100, 15}},
             {{106, PanelControlKind::SignedDigitEdit, {10, 20, 110, 35}, {}, true},
              ui::ControlKind::signedDigitEdit,
              style::kNone,
              {10, 20, 100, 15}},
         }) {
        const ui::ControlTemplate t = panelControlTemplate(c.control);
        EXPECT_EQ(t.id, c.control.id);
        EXPECT_EQ(t.kind, c.kind) << c.control.id;
        EXPECT_EQ(t.style, c.style) << c.control.id;
        EXPECT_EQ(t.rect, c.rect) << c.control.id;
    }
}

TEST(PanelControls, IdsBothWays) {
    EXPECT_EQ(panelControlOf(116), (PanelControlRef{2, PanelRow::Primary}));
    EXPECT_EQ(panelControlOf(107), (PanelControlRef{1, PanelRow::Preset}));
    EXPECT_EQ(panelControlOf(122), (PanelControlRef{3, PanelRow::HoldTime}));
    // 105 lies between A's hold time and preset ids but belongs to no panel row, so the lookup
    // comes back empty.
    EXPECT_FALSE(panelControlOf(105));
    EXPECT_EQ(panelTop(3), 440);
}

}  // namespace
}  // namespace merix::io
