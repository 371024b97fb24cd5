/*
 * Tests the functions that turn a channel's stored record into form texts, check edits to those
 * texts and store the form back. The Dialog struct applies each FieldCheck to a PulseForm, so a
 * test can run opening, typing, a segment count change and a commit in sequence. Speeds and
 * positions in the record keep the decimal digits as hex digits: 0x300 shows as "300" and "100" is
 * stored as 0x100. In positions, bit 31 holds a minus sign or the direction. commitPulse is not
 * told the channel but takes it from the enabled flags in the config, so a flag must be set before
 * a commit.
 */
#include "pulse/pulse_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::pulse {
namespace {

// The fields as the dialog holds them, with the change checks the dialog runs whenever it sets
// a segment text itself: what a user sees between opening and "确定".
struct Dialog {
    PulseForm form;
    // Filled only by setSegment, in the order the checks fail; leave returns its message id
    // instead.
    std::vector<int> shownMessages;
    // All true at the start. A count update carries no value for index 0, so that entry keeps this
    // initial state.
    std::array<bool, kSegments> segmentEnabled{true, true, true, true, true, true, true, true};

    void setSegment(SegmentKind kind, int j, std::string text) {
        std::string& field = kind == SegmentKind::Speed ? form.segSpeed[j] : form.segPosition[j];
        field = std::move(text);
        // The check sees the text as given. Its empty replacement goes in first and its reset text
        // last, so the reset wins when both are present.
        const FieldCheck check = checkSegmentText(kind, field);
        if (check.emptyReplacement)
            field = *check.emptyReplacement;
        if (check.messageId != 0)
            shownMessages.push_back(check.messageId);
        if (check.resetText)
            field = *check.resetText;
    }
    // index is zero-based: 2 shows three segments. With -1 there is no update, so texts and
    // enabled flags stay as they are, though form.segCount already holds -1.
    void applySegmentCount(const PersistentConfig& c, int ch, int index) {
        form.segCount = index;
        // Must be computed before the loop below writes to the form, because the update keeps the
        // texts of segments already shown and takes the others from the record.
        const auto update = segmentCountUpdate(c, ch, index, form);
        if (!update)
            return;
        for (int j = 0; j < kSegments; ++j) {
            // Going through setSegment runs the change check again on all eight segments, the kept
            // ones included, so a kept text that was out of range would be reported a second time.
            setSegment(SegmentKind::Speed, j, (*update)[j].speedText);
            setSegment(SegmentKind::Position, j, (*update)[j].positionText);
            if ((*update)[j].enabled)
                segmentEnabled[j] = *(*update)[j].enabled;
        }
    }
    // Opening: the form from the record (segment texts set one by one), then the segment count.
    static Dialog open(const PersistentConfig& c, int ch) {
        Dialog d;
        const PulseForm opening = openingForm(c, ch);
        // Copies all texts without any check; the loop then sets the segment texts again so that
        // their checks run. It reads from the separate opening copy, which resets made in d.form
        // cannot alter.
        d.form = opening;
        for (int j = 0; j < kSegments; ++j) {
            d.setSegment(SegmentKind::Speed, j, opening.segSpeed[j]);
            d.setSegment(SegmentKind::Position, j, opening.segPosition[j]);
        }
        // Comes after the texts, since the update decides from the form what to keep and what to
        // dash out.
        d.applySegmentCount(c, ch, opening.segCount);
        return d;
    }
    // Leaving a profile field with `text` typed.
    int leave(ProfileField field, std::string text) {
        std::string& shown = form.text(field);
        shown = std::move(text);
        const FieldCheck check = leaveCheck(field, shown);
        if (check.emptyReplacement)
            shown = *check.emptyReplacement;
        if (check.resetText)
            shown = *check.resetText;
        return check.messageId;
    }
};

// Sets only the flag of ch, so editedChannel gives ch. Each segment gets its own value, for
// example 0x300 and 0x3000 at index 2, so a text taken from the wrong segment shows up in a
// comparison.
ModuleConfig channelRecord(int ch) {
    ModuleConfig c;
    c.pulseChanEnabled[ch] = 1;
    for (int j = 0; j < kSegments; ++j) {
        c.segSpeed[ch][j] = 0x100 * (j + 1);
        c.segPosition[ch][j] = 0x1000 * (j + 1);
    }
    return c;
}

TEST(PulseChannel, ChosenByTheFlags) {
    ModuleConfig c;
    EXPECT_FALSE(editedChannel(c));
    c.pulseChanEnabled = {0, 1};
    EXPECT_EQ(editedChannel(c), 1);
    c.pulseChanEnabled = {1, 1};
    // With both flags set the lower channel wins. Channel 0 is a real answer, distinct from the
    // empty result when no flag is set.
    EXPECT_EQ(editedChannel(c), 0);
    clearChannelFlags(c);
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
    EXPECT_EQ(channelCaptionMessage(1), 1130);
}

TEST(PulseLists, KeepTheirInsertionOrder) {
    const std::span<const int> counts = listItems(PulseList::SegCount);
    ASSERT_EQ(counts.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(counts[i], 1113 + i);  // position i is "i+1段"
    // begin and end come from separate calls, so both calls must return views of the same array
    // for this range to be valid.
    EXPECT_EQ(
        std::vector(listItems(PulseList::RunMode).begin(), listItems(PulseList::RunMode).end()),
        (std::vector{1105, 1106, 1107, 1108}));
    EXPECT_EQ(listItems(PulseList::Direction)[1], 1122);
    EXPECT_EQ(listControlId(PulseList::SegCount), 1077);
}

TEST(PulseOpening, SelectionsAndTextsFromTheRecord) {
    ModuleConfig c = channelRecord(1);
    c.pulseMode[1] = {3, 1, 1, 2};
    // Bit 31 of the first segment's position is where the form's direction comes from: set gives
    // index 1.
    c.segPosition[1][0] |= 0x80000000u;
    c.profile[1].locPosition = 0x80000120u;
    const PulseForm form = openingForm(c, 1);
    EXPECT_EQ(form.runMode, 3);
    EXPECT_EQ(form.dataMode, 1);
    EXPECT_EQ(form.segCount, 2);
    EXPECT_EQ(form.direction, 1);
    EXPECT_EQ(form.text(ProfileField::StartSpeed), "40");
    EXPECT_EQ(form.text(ProfileField::MaxSpeed), "50000");
    EXPECT_EQ(form.text(ProfileField::LocPosition), "-120");
    EXPECT_EQ(form.segPosition[0], "1000");  // without the direction bit

    // The run mode list has four items and the segment count list eight, so 4 and 8 are each one
    // past the last index. Such values open as -1, no selection.
    c.pulseMode[1] = {4, 2, 9, 8};  // values without an item
    const PulseForm none = openingForm(c, 1);
    EXPECT_EQ((std::array{none.runMode, none.dataMode, none.locMode, none.segCount}),
              (std::array{-1, -1, -1, -1}));
}

TEST(PulseSegments, CountShowsTheRecordAndDashesTheRest) {
    ModuleConfig c = channelRecord(1);
    c.pulseMode[1].segCount = 2;
    c.segSpeed[1][6] = EmptyValue;
    Dialog d = Dialog::open(c, 1);
    EXPECT_EQ(d.form.segSpeed[2], "300");
    EXPECT_EQ(d.form.segPosition[2], "3000");
    for (int j = 3; j < 8; ++j) {
        EXPECT_EQ(d.form.segSpeed[j], "---");
        EXPECT_EQ(d.form.segPosition[j], "---");
        EXPECT_FALSE(d.segmentEnabled[j]);
    }
    // The dashed texts went through the checks too, but "---" reads as 0 and passes.
    EXPECT_TRUE(d.shownMessages.empty());

    // Typed, then the count changes: what was typed stays, the segments shown anew come from
    // the record.
    d.form.segSpeed[1] = "777";
    // Index 7 shows all eight segments. Those at 0 to 2 were already visible and keep their texts;
    // those at 3 to 7 showed dashes and are read from the record.
    d.applySegmentCount(c, 1, 7);
    EXPECT_EQ(d.form.segSpeed[1], "777");
    EXPECT_EQ(d.form.segPosition[2], "3000");
    EXPECT_EQ(d.form.segSpeed[6], "0");  // EmptyValue shows as 0
    EXPECT_EQ(d.form.segSpeed[7], "800");
    for (int j = 1; j < 8; ++j)
        EXPECT_TRUE(d.segmentEnabled[j]);
    d.form.segPosition[7] = "8";
    d.applySegmentCount(c, 1, 6);
    d.applySegmentCount(c, 1, 7);
    EXPECT_EQ(d.form.segPosition[7], "8000");  // hidden, so shown anew from the record
    EXPECT_EQ(d.form.segSpeed[1], "777");
    EXPECT_FALSE(segmentCountUpdate(c, 1, -1, d.form));
    EXPECT_FALSE((*segmentCountUpdate(c, 1, 3, d.form))[0].enabled);  // segment 1 left as it is
}

TEST(PulseSegments, ARecordOutOfRangeIsReportedWhenTheFieldIsFilled) {
    ModuleConfig c = channelRecord(0);
    c.pulseMode[0].segCount = 7;
    // The digits read as 60000, above the speed limit of 50000. Index 4 is among the eight
    // segments shown, so its reset text "0" stays visible instead of turning into dashes.
    c.segSpeed[0][4] = 0x60000;
    Dialog d = Dialog::open(c, 0);
    // Once, when opening fills all eight: the segment count keeps what they show.
    EXPECT_EQ(d.shownMessages, (std::vector{1131}));
    EXPECT_EQ(d.form.segSpeed[4], "0");
}

struct SegmentCase {
    SegmentKind kind;
    const char* text;
    FieldCheck expected;
};

// The limits are inclusive: 50000 for a speed and 8388607, which is 2^23 - 1, for a position.
// 4294967296 is 2^32 and would become 0 if cut to 32 bits, so it must fail before any narrowing.
TEST(PulseSegments, ChangeChecks) {
    using S = SegmentKind;
    // The members are, in order, the replacement for an empty text, the message id and the reset
    // text. The default means accepted and unchanged.
    const FieldCheck ok{};
    const FieldCheck speedFails{std::nullopt, 1131, "0"};
    const FieldCheck positionFails{std::nullopt, 1132, "0"};
    const SegmentCase cases[] = {
        {S::Speed, "50000", ok},
        {S::Speed, "50001", speedFails},
        {S::Speed, "---", ok},  // reads as 0
        {S::Speed, "", FieldCheck{"0", 0, std::nullopt}},
        {S::Speed, "99999999999", speedFails},  // saturates, never wraps into the range
        {S::Position, "8388607", ok},
        {S::Position, "8388608", positionFails},
        {S::Position, "4294967296", positionFails},
        {S::Position, "12.5", ok},
    };
    for (const SegmentCase& t : cases)
        EXPECT_EQ(checkSegmentText(t.kind, t.text), t.expected) << t.text;
}

struct LeaveCase {
    ProfileField field;
    const char* typed;
    int message;
    const char* shownAfter;
};

// An empty text is replaced first and the replacement is then checked: StartSpeed becomes "40" and
// passes, while MinSpeed becomes "0" and fails. Limits are inclusive, so 2000 passes for
// StartSpeed and 2001 does not.
TEST(PulseProfileFields, LeaveChecks) {
    using F = ProfileField;
    const LeaveCase cases[] = {
        {F::StartSpeed, "2001", 1123, "40"},
        {F::StartSpeed, "0", 1123, "40"},
        {F::StartSpeed, "2000", 0, "2000"},
        {F::StartSpeed, "", 0, "40"},
        {F::StartSpeed, "8388609", 1123, "40"},  // not cut to 23 bits (which would give 1)
        {F::StartSpeed, "99999999999", 1123, "40"},
        {F::MinSpeed, "0", 1127, "1"},
        {F::MinSpeed, "", 1127, "1"},  // empty becomes 0, which fails
        {F::MaxSpeed, "50001", 1128, "40"},
        {F::MaxSpeed, "", 0, "40"},
        {F::LocSpeed, "---", 1124, "0"},  // EmptyValue is below every range
        {F::LocSpeed, "0", 0, "0"},
        {F::AccTime, "6551", 1125, "0"},
        {F::DecTime, "6550", 0, "6550"},
        {F::DecTime, "8395158", 1126, "0"},  // 8395158 & 0x7FFFFF = 6550 would pass
        {F::LocPosition, "-9999999", 0, "-9999999"},
    };
    for (const LeaveCase& t : cases) {
        // A new Dialog for each case keeps one field's result from reaching the next.
        Dialog d;
        EXPECT_EQ(d.leave(t.field, t.typed), t.message) << t.typed;
        EXPECT_EQ(d.form.text(t.field), t.shownAfter) << t.typed;
    }
    EXPECT_EQ(leaveCheck(F::MinSpeed, ""), (FieldCheck{"0", 1127, "1"}));
    // LocPosition has no range, so callers must test for null before reading the limits.
    EXPECT_EQ(leaveRange(F::LocPosition), nullptr);
    EXPECT_EQ(leaveRange(F::AccTime)->high, 6550);
    EXPECT_EQ(segmentRange(SegmentKind::Position).high, 8388607);
}

// Indices 0 to 3 match the items of the run mode list. The last values, 148, 150, 162 and 151, do
// not rise with the index, so they cannot be worked out from it.
TEST(PulseRunModes, AreasListsAndPictures) {
    const RunModeView autoRun{false, true, true, false, false, true, 148};
    const RunModeView interrupt{false, true, false, false, false, true, 150};
    const RunModeView multi{true, false, false, true, true, false, 162};
    const RunModeView speed{false, true, false, false, false, false, 151};
    EXPECT_EQ(runModeView(0), autoRun);
    EXPECT_EQ(runModeView(1), interrupt);
    EXPECT_EQ(runModeView(2), multi);
    EXPECT_EQ(runModeView(3), speed);
    // openingForm gives -1 for a stored mode without an item, so the lookup has to accept it and
    // return nothing.
    EXPECT_FALSE(runModeView(-1));
    EXPECT_FALSE(runModeView(4));
}

TEST(PulseCommit, StoresTheFormIntoTheEditedChannel) {
    ModuleConfig c = channelRecord(1);
    // Index 1 shows two segments. The other six hold "---", which the commit stores as EmptyValue,
    // replacing their earlier numbers.
    c.pulseMode[1].segCount = 1;
    c.segPosition[1][0] |= 0x80000000u;  // "反向"
    Dialog d = Dialog::open(c, 1);
    d.leave(ProfileField::StartSpeed, "100");
    d.form.text(ProfileField::LocPosition) = "-120";
    d.form.runMode = 2;
    d.form.locMode = -1;  // no selection
    // A copy of the whole config taken before the commit, used below to show that channel 0 is
    // unchanged.
    const PersistentConfig channel0 = c.persistent();
    ASSERT_TRUE(commitPulse(c, d.form));
    EXPECT_EQ(c.profile[1].startSpeed, 0x100u);
    EXPECT_EQ(c.profile[1].locPosition, 0x80000120u);
    EXPECT_EQ(c.pulseMode[1].runMode, 2);
    // No selection, -1, is stored as its low 16 bits.
    EXPECT_EQ(c.pulseMode[1].locMode, 0xFFFF);
    EXPECT_EQ(c.segPosition[1][0], 0x80001000u);  // direction kept untouched
    EXPECT_EQ(c.segSpeed[1][1], 0x200u);
    for (int j = 2; j < 8; ++j) {
        EXPECT_EQ(c.segSpeed[1][j], EmptyValue);
        EXPECT_EQ(c.segPosition[1][j], EmptyValue);
    }
    EXPECT_EQ(c.profile[0], channel0.profile[0]);
    EXPECT_EQ(c.segSpeed[0], channel0.segSpeed[0]);

    d.form.direction = 0;  // "正向"
    commitPulse(c, d.form);
    // Direction 0 clears bit 31 and leaves the digits alone: 0x80001000 becomes 0x1000.
    EXPECT_EQ(c.segPosition[1][0], 0x1000u);
}

TEST(PulseCommit, WithoutAChannelNothingIsStored) {
    ModuleConfig c = channelRecord(0);
    PulseForm form = openingForm(c, 0);
    form.text(ProfileField::StartSpeed) = "7";
    // The form is opened and edited while the channel is still enabled, so the typed "7" would
    // show up in the comparison if the commit stored it.
    c.pulseChanEnabled = {0, 0};
    const PersistentConfig before = c.persistent();
    EXPECT_FALSE(commitPulse(c, form));
    EXPECT_EQ(c.persistent(), before);
}

TEST(PulseCommit, ThePositionEditsMessageIsPassedOn) {
    ModuleConfig c = channelRecord(0);
    PulseForm form = openingForm(c, 0);
    form.text(ProfileField::LocPosition) = "-1a";
    std::optional<int> message;
    // A malformed position does not stop the commit: it still returns true, hands the message id
    // out through the pointer and stores the position as 0.
    ASSERT_TRUE(commitPulse(c, form, &message));
    EXPECT_EQ(message, msg::kBadNumberFormat);
    EXPECT_EQ(c.profile[0].locPosition, 0u);
}

// The dialog needs every control it looks up by these ids (it stops without one): each is in its
// template.
TEST(PulseControls, EveryControlTheDialogLooksUpIsInItsTemplate) {
    const ui::DialogTemplate* t = ui::findDialogTemplate(dialog_id::kPulse);
    // Has to stop the test on null, because t is dereferenced in the last loop.
    ASSERT_NE(t, nullptr);
    std::vector<int> ids;
    for (PulseList l : {PulseList::RunMode, PulseList::DataMode, PulseList::LocMode,
                        PulseList::SegCount, PulseList::Direction})
        ids.push_back(listControlId(l));
    // The cast relies on the ProfileField values running from 0 to kProfileFields - 1 without
    // gaps.
    for (int f = 0; f < kProfileFields; ++f)
        ids.push_back(profileControlId(static_cast<ProfileField>(f)));
    for (int j = 0; j < kSegments; ++j) {
        ids.push_back(segmentControlId(SegmentKind::Speed, j));
        ids.push_back(segmentControlId(SegmentKind::Position, j));
    }
    for (int id : ids)
        EXPECT_NE(ui::findControl(*t, id), nullptr) << id;
}

// Segment control ids are not a base plus the index: position 1 is 1130 and position 4 is 1126, a
// drop of 4 over three steps. An id that belongs to no segment, such as 1084, gives an empty
// result.
TEST(PulseControls, IdsBothWays) {
    EXPECT_EQ(profileFieldOfControl(1087), ProfileField::MinSpeed);
    EXPECT_EQ(profileControlId(ProfileField::LocSpeed), 1091);
    EXPECT_EQ(segmentFieldOfControl(1130), (SegmentField{SegmentKind::Position, 1}));
    EXPECT_EQ(segmentFieldOfControl(1124), (SegmentField{SegmentKind::Speed, 7}));
    EXPECT_EQ(segmentControlId(SegmentKind::Position, 4), 1126);
    EXPECT_FALSE(segmentFieldOfControl(1084));
}

}  // namespace
}  // namespace merix::pulse
