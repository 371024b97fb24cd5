// The pulse profile dialog offscreen, through scripted prompts whose boxes take the focus as real
// ones do: opening, the run modes with
// their areas and pictures, the segment count, leave and change checks with their boxes and reset
// values, Enter and Escape, "确定", "取消", the close box and the motion preview.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>
#include <algorithm>

#include "config/function_codes.h"
#include "controls/blink_label.h"
#include "controls/image_static.h"
#include "dialog_test.h"
#include "ioassign/io_assign_dialog.h"
#include "pulse/dialog_channel_editors.h"
#include "pulse/motion_preview_view.h"
#include "pulse/pulse_dialog.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "support/scripted_prompts.h"

namespace merix::test {
namespace {

namespace id = control::pulse;
using pulse::CPulse;

// Drives the modal pulse dialog from inside its own event loop and compares its fields, boxes and
// preview with the record it edits. An opening starts by setting a channel flag in the record; the
// actions are queued, edit blocks until the dialog closes, and its result tells whether the values
// were committed. The record keeps numbers as decimal digits in hex places, so typing 123 stores
// 0x123. One dialog object serves several openings in a test, which is how leftovers of earlier
// openings show up. The language path is global, so tests that change it reset it. The last two
// tests reach the dialogs through the channel editors.
class PulseDialogTest : public ::testing::Test {
  protected:
    // One opening for `channel` (none: no flag set) with `act` on the dialog; the result of edit.
    bool open(std::optional<int> channel, std::function<void(QWidget&)> act) {
        // The flag in the record is how the dialog learns its channel; without a value both flags
        // stay 0 and the dialog opens with no channel.
        if (channel)
            cfg.pulseChanEnabled[*channel] = 1;
        // Must be queued before edit, which does not return until the dialog is closed.
        whenActive(act);
        const bool committed = dialog.edit(nullptr);
        // However the dialog was closed, the request has to be used up; a flag left set would
        // still be there at the next opening.
        EXPECT_EQ(cfg.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
        return committed;
    }

    // The order of the members matters: the dialog is built on the record and the prompts, so both
    // must be constructed before it and destroyed after it.
    ModuleConfig cfg;
    FocusTakingPrompts prompts;
    CPulse dialog{cfg, prompts};
};

TEST_F(PulseDialogTest, OpensChannel2WithTheStoredCountAndShowsEverySegmentWhenAllAreChosen) {
    // The last number is the position in the count list, one less than the count: 2 means three
    // segments.
    cfg.pulseMode[1] = {2, 0, 1, 2};  // multi-segment, three segments
    for (int j = 0; j < 8; ++j) {
        // The hex places are the decimal digits shown: 0x100 * 3 is 0x300 and appears as "300".
        cfg.segSpeed[1][j] = 0x100 * (j + 1);
        cfg.segPosition[1][j] = 0x1000 * (j + 1);
    }
    // An empty value inside the chosen count is shown as "0", while "---" is kept for segments
    // beyond the count.
    cfg.segSpeed[1][6] = EmptyValue;
    open(1, [&](QWidget& d) {
        EXPECT_EQ(text(d, id::kChannelLabel), QString::fromStdString(message(1130)));
        EXPECT_EQ(the<ui::CBlinkLabel>(d, id::kChannelLabel).GetTextColor(), QColor(8, 100, 181));
        EXPECT_EQ(the<QLabel>(d, id::kChannelLabel).font().pixelSize(), 12);
        auto& count = the<QComboBox>(d, id::kSegCount);
        ASSERT_EQ(count.count(), 8);
        for (int i = 0; i < 8; ++i)  // insertion order: the position is the count minus one
            EXPECT_EQ(count.itemText(i), QString::fromStdString(message(1113 + i)));
        EXPECT_EQ(count.currentIndex(), 2);
        for (int j = 0; j < 8; ++j) {
            SCOPED_TRACE(j);
            auto& speed = the(d, id::kSegmentSpeeds[j]);
            auto& position = the(d, id::kSegmentPositions[j]);
            EXPECT_EQ(speed.text(), j < 3 ? QString::number(100 * (j + 1)) : "---");
            EXPECT_EQ(position.text(), j < 3 ? QString::number(1000 * (j + 1)) : "---");
            EXPECT_EQ(speed.isEnabled(), j < 3);
            EXPECT_EQ(position.isEnabled(), j < 3);
        }
        // Position 7 is eight segments. The five hidden so far must come from the record, with
        // segment 7 as "0" because it is stored empty.
        pick(count, 7);
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(the(d, id::kSegmentSpeeds[j]).text(),
                      j == 6 ? "0" : QString::number(100 * (j + 1)));
            EXPECT_TRUE(the(d, id::kSegmentSpeeds[j]).isEnabled());
        }
        // A change by code is no pick: the fields stay.
        count.setCurrentIndex(0);
        // With a count of one this field would read "---"; it still shows 800 because
        // setCurrentIndex does not emit activated, the signal that pick adds.
        EXPECT_EQ(the(d, id::kSegmentSpeeds[7]).text(), "800");
    });
}

TEST_F(PulseDialogTest, EachRunModeShowsItsAreaListsAndPicture) {
    struct Case {
        int row;
        // segments and target say what is visible; dataMode, direction and segCount say which
        // lists are enabled, as those stay on show in every mode.
        bool segments, dataMode, direction, segCount, target;
        int picture;
    } cases[] = {
        {0, false, true, false, false, true, 148},
        {1, false, false, false, false, true, 150},
        {2, true, false, true, true, false, 162},
        {3, false, false, false, false, false, 151},
    };
    open(0, [&](QWidget& d) {
        auto& runModes = the<QListWidget>(d, id::kRunMode);
        ASSERT_EQ(runModes.count(), 4);
        // The rows run in one opening, so each mode must also undo the one before: row 2 hides the
        // speed fields and row 3 has to bring them back.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            pick(runModes, c.row);
            for (int control : {id::kStartSpeed, id::kStartSpeedCaption, id::kStartSpeedUnit,
                                id::kMaxSpeed, id::kMaxSpeedUnit})
                EXPECT_EQ(the<QWidget>(d, control).isVisible(), !c.segments) << control;
            // A sample of the segment table: first speed, last position, captions and lines,
            // enough to notice a part that is not switched with the rest.
            for (int control :
                 {id::kSegmentSpeeds[0], id::kSegmentPositions[7], id::kSpeedRowCaption,
                  id::kSegmentCaptions[3], id::kGridRowLine, id::kGridColumnLine0 + 8})
                EXPECT_EQ(the<QWidget>(d, control).isVisible(), c.segments) << control;
            EXPECT_EQ(the<QWidget>(d, id::kLocPosition).isVisible(), c.target);
            EXPECT_EQ(the<QWidget>(d, id::kLocPositionCaption).isVisible(), c.target);
            EXPECT_EQ(the<QWidget>(d, id::kDataMode).isEnabled(), c.dataMode);
            EXPECT_EQ(the<QWidget>(d, id::kDirection).isEnabled(), c.direction);
            EXPECT_EQ(the<QWidget>(d, id::kSegCount).isEnabled(), c.segCount);
            EXPECT_TRUE(the<QWidget>(d, id::kLocMode).isEnabled());
            EXPECT_EQ(the<ui::CImageStatic>(d, id::kPicture).resourceId(), c.picture);
            EXPECT_FALSE(the<ui::CImageStatic>(d, id::kPicture).bitmap().isNull());
        }
    });

    // Opening in speed control looks exactly as picking it does.
    cfg.pulseMode[0].runMode = 3;
    // Here the mode comes from the record, not from a pick, so this covers the filling of the
    // dialog on opening.
    open(0, [&](QWidget& d) {
        EXPECT_FALSE(the<QWidget>(d, id::kLocPosition).isVisible());
        EXPECT_FALSE(the<QWidget>(d, id::kLocPositionCaption).isVisible());
        EXPECT_TRUE(the<QWidget>(d, id::kStartSpeed).isVisible());
        EXPECT_EQ(the<ui::CImageStatic>(d, id::kPicture).resourceId(), 151);
    });
}

TEST_F(PulseDialogTest, LeavingAProfileFieldChecksTheNumberAsTyped) {
    struct Case {
        // The cases share one opening and run in order. Each types over what the previous one
        // left, and shown is the text after the check, reset values included.
        int field;
        const char* typed;
        int messageId;  // 0: none
        const char* shown;
    } cases[] = {
        {id::kStartSpeed, "2001", 1123, "40"},
        {id::kStartSpeed, "8388609", 1123, "40"},  // beyond the edit's 23 bits: no wrap to 1
        {id::kStartSpeed, "2000", 0, "2000"},
        {id::kStartSpeed, "", 0, "40"},
        {id::kLocSpeed, "50001", 1124, "0"},
        {id::kAccTime, "6551", 1125, "0"},
        {id::kDecTime, "6551", 1126, "0"},
        {id::kMinSpeed, "0", 1127, "1"},
        {id::kMinSpeed, "", 1127, "1"},  // empty becomes 0, which is out of range
        {id::kMaxSpeed, "", 0, "40"},
        {id::kMaxSpeed, "50001", 1128, "40"},
        {id::kLocPosition, "-9999999", 0, "-9999999"},  // no check
    };
    open(0, [&](QWidget& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
            if (c.messageId)
                prompts.expectBox(message(c.messageId));
            type(the(d, c.field), c.typed);
            // The check runs when the field loses the focus, so the focus has to move before the
            // box and the text can be judged.
            leaveTo(the<QWidget>(d, id::kRunMode));
            prompts.verify();
            EXPECT_EQ(text(d, c.field), c.shown);
        }
    });
}

TEST_F(PulseDialogTest, EnterAndEscapeRunTheLeaveCheckAndCloseNothing) {
    open(0, [&](QWidget& d) {
        auto& start = the(d, id::kStartSpeed);
        // A plain QDialog would close on Escape and press its default button on Enter; in a
        // profile field these keys must only run the check.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            prompts.expectBox(message(1123));
            type(start, "0");
            QTest::keyClick(&start, key);
            prompts.verify();
            EXPECT_EQ(start.text(), "40");
            EXPECT_TRUE(d.isVisible());
            // The box took the focus for a while, so this also proves that it comes back to the
            // field that was corrected.
            EXPECT_TRUE(start.hasFocus());
        }
        // Elsewhere they do nothing at all.
        the<QWidget>(d, id::kRunMode).setFocus();
        QTest::keyClick(&the<QWidget>(d, id::kRunMode), Qt::Key_Escape);
        QTest::keyClick(&the<QWidget>(d, id::kRunMode), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
    });
}

TEST_F(PulseDialogTest, AClickThatFailsALeaveCheckDoesNotRunItsButton) {
    const ModuleConfig before = cfg;
    // The opening still ends in a commit, because the last click on the button comes after a valid
    // value.
    EXPECT_TRUE(open(0, [&](QWidget& d) {
        for (int button : {id::kOk, id::kCancel}) {
            prompts.expectBox(message(1123));
            type(the(d, id::kStartSpeed), "2001");
            // The click first takes the focus from the field, which raises the box; the button's
            // own action must then be dropped. For cancel this means the dialog stays open too.
            click(d, button);
            prompts.verify();
            ASSERT_TRUE(d.isVisible()) << button;
        }
        EXPECT_EQ(cfg.persistent(), before.persistent());
        // A valid value passes the leave check, so the same kind of click now goes through and
        // stores 0x123.
        type(the(d, id::kStartSpeed), "123");
        click(d, id::kOk);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.profile[0].startSpeed, 0x123u);
}

TEST_F(PulseDialogTest, SegmentFieldsAreCheckedOnEveryChange) {
    // Multi-segment mode with position 7 enables all eight segments, so every field used below can
    // be typed into.
    cfg.pulseMode[0] = {2, 0, 0, 7};
    open(0, [&](QWidget& d) {
        auto& speed = the(d, id::kSegmentSpeeds[3]);
        type(speed, "");
        EXPECT_EQ(speed.text(), "0");  // emptied: "0"
        prompts.expectBox(message(1131));
        // Every keystroke is checked, so 5, 50, 500 and 5000 must all pass without a box.
        type(speed, "5000");
        EXPECT_EQ(speed.text(), "5000");
        // Makes 50001, one above the limit. The box comes at once, with no need to leave the
        // field, and the text falls back to "0".
        QTest::keyClicks(&speed, "1");  // the fifth digit
        prompts.verify();
        EXPECT_EQ(speed.text(), "0");

        prompts.expectBox(message(1132));
        // 8388608 is 2 to the power of 23. Its prefixes are in range, so only the last digit
        // raises the box; 8388607 is still accepted below.
        type(the(d, id::kSegmentPositions[1]), "8388608");
        prompts.verify();
        EXPECT_EQ(text(d, id::kSegmentPositions[1]), "0");
        type(the(d, id::kSegmentPositions[1]), "8388607");
        EXPECT_EQ(text(d, id::kSegmentPositions[1]), "8388607");
    });
}

TEST_F(PulseDialogTest, AnOutOfRangeRecordIsReportedOnceWhenTheDialogFillsTheField) {
    cfg.pulseMode[0] = {2, 0, 0, 7};
    // Reads as 60000, above the limit of 50000 for a speed.
    cfg.segSpeed[0][4] = 0x60000;
    // Scripted before the opening, because the box appears while the dialog fills its fields; the
    // queued action waits until that box is gone.
    prompts.expectBox(message(1131));
    open(0, [&](QWidget& d) { EXPECT_EQ(text(d, id::kSegmentSpeeds[4]), "0"); });
}

// Readied ahead of its first opening, the dialog shows no box and leaves the record and the
// channel flags alone; that opening is as it would have been.
TEST_F(PulseDialogTest, ReadiedAheadItShowsNothingAndTheFirstOpeningIsAsWithout) {
    cfg.pulseMode[0] = {2, 0, 0, 7};
    cfg.segSpeed[0][4] = 0x60000;
    const PersistentConfig before = cfg.persistent();
    dialog.prepareFirstOpening();
    EXPECT_TRUE(prompts.shown.empty());
    // Getting ready must not write to the record, not even correct the out-of-range speed.
    EXPECT_TRUE(cfg.persistent() == before);
    EXPECT_EQ(cfg.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
    // The box that getting ready kept back is due now, at the real opening.
    prompts.expectBox(message(1131));
    open(0, [&](QWidget& d) {
        EXPECT_EQ(text(d, id::kSegmentSpeeds[4]), "0");
        type(the(d, id::kMaxSpeed), "777");
        dialog.prepareFirstOpening();  // asked for late, while open: nothing changes
        EXPECT_EQ(text(d, id::kMaxSpeed), "777");
    });
}

TEST_F(PulseDialogTest, ChangingTheSegmentCountKeepsWhatWasTypedInTheSegmentsStillShown) {
    cfg.pulseMode[0] = {2, 0, 0, 3};  // four segments
    for (int j = 0; j < 8; ++j)
        cfg.segSpeed[0][j] = 0x100 * (j + 1);
    EXPECT_TRUE(open(0, [&](QWidget& d) {
        auto& count = the<QComboBox>(d, id::kSegCount);
        type(the(d, id::kSegmentSpeeds[1]), "222");
        type(the(d, id::kSegmentPositions[3]), "4444");
        // Fields that stay in use keep their typed text; only those newly brought in are filled,
        // so segment 6 shows the stored 600.
        pick(count, 5);  // six: segments 5 and 6 come from the record
        EXPECT_EQ(text(d, id::kSegmentSpeeds[1]), "222");
        EXPECT_EQ(text(d, id::kSegmentPositions[3]), "4444");
        EXPECT_EQ(text(d, id::kSegmentSpeeds[5]), "600");
        EXPECT_EQ(text(d, id::kSegmentSpeeds[6]), "---");
        // Segment 4 falls out of the count, and with it the typed 4444, which was never stored.
        pick(count, 2);  // three: segment 4 goes
        EXPECT_EQ(text(d, id::kSegmentSpeeds[1]), "222");
        EXPECT_EQ(text(d, id::kSegmentPositions[3]), "---");
        pick(count, 3);  // and comes back from the record
        // The record's value is 0, so "0" appears here and not the 4444 typed earlier.
        EXPECT_EQ(text(d, id::kSegmentPositions[3]), "0");
        EXPECT_TRUE(the(d, id::kSegmentPositions[3]).isEnabled());
        click(d, id::kOk);
    }));
    EXPECT_EQ(cfg.segSpeed[0][1], 0x222u);
    // Neither typed over nor hidden, so the stored 0x300 comes back unchanged.
    EXPECT_EQ(cfg.segSpeed[0][2], 0x300u);
    // The final count is four, so segment 5 is stored as empty, although the record held 0x500 and
    // a count of six had shown it for a while.
    EXPECT_EQ(cfg.segSpeed[0][4], EmptyValue);
}

// "确定" pressed while the focus is still in a profile field (an accessibility action, a
// shortcut): the field's leave check runs as the focus loss to the button would run it.
TEST_F(PulseDialogTest, OkChecksTheProfileFieldThatStillHasTheFocus) {
    const ModuleConfig before = cfg;
    EXPECT_TRUE(open(0, [&](QWidget& d) {
        prompts.expectBox(message(1123));
        type(the(d, id::kStartSpeed), "0");
        // press does not move the focus, so no focus loss triggers the check; the button itself
        // has to see to it.
        press(d, id::kOk);
        prompts.verify();
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(text(d, id::kStartSpeed), "40");
        // The check comes before anything is stored, so a refused value leaves the whole record
        // untouched.
        EXPECT_EQ(cfg.persistent(), before.persistent());
        type(the(d, id::kStartSpeed), "77");
        press(d, id::kOk);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.profile[0].startSpeed, 0x77u);
}

TEST_F(PulseDialogTest, OkCommitsEveryFieldAndTheDirection) {
    cfg.pulseMode[0] = {2, 1, 1, 1};
    // The top bit of the first segment's position holds the direction of the whole channel; the
    // digits below it are the position, here 500.
    cfg.segPosition[0][0] = 0x80000000u | 0x500;  // "反向"
    cfg.segSpeed[0] = {0x100, 0x200, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(open(0, [&](QWidget& d) {
        EXPECT_EQ(the<QComboBox>(d, id::kDirection).currentIndex(), 1);
        type(the(d, id::kSegmentSpeeds[1]), "300");
        click(d, id::kOk);
    }));
    EXPECT_EQ(cfg.pulseMode[0], (PulseModeSet{2, 1, 1, 1}));
    // The position is stored again from the field's digits, so the direction bit has to be added
    // back from the list.
    EXPECT_EQ(cfg.segPosition[0][0], 0x80000500u);  // untouched direction stays reverse
    EXPECT_EQ(cfg.segSpeed[0][1], 0x300u);
    EXPECT_EQ(cfg.segSpeed[0][2], EmptyValue);  // beyond the count: "---"
    EXPECT_EQ(cfg.profile[0], PulseProfile{});  // the hidden profile is stored as it stands

    EXPECT_TRUE(open(0, [&](QWidget& d) {
        // Picked before the run mode, because the direction list is disabled in run mode 0.
        pick(the<QComboBox>(d, id::kDirection), 0);
        pick(the<QListWidget>(d, id::kRunMode), 0);
        type(the(d, id::kMaxSpeed), "30000");
        type(the(d, id::kLocPosition), "-1234");
        click(d, id::kOk);
    }));
    // Forward clears the top bit: 0x80000500 becomes 0x500. It is stored although run mode 0 hides
    // the segment table.
    EXPECT_EQ(cfg.segPosition[0][0], 0x500u);
    EXPECT_EQ(cfg.pulseMode[0].runMode, 0);
    EXPECT_EQ(cfg.profile[0].maxSpeed, 0x30000u);
    // A negative target is stored as sign and digits, not as two's complement: -1234 is the top
    // bit plus 0x1234.
    EXPECT_EQ(cfg.profile[0].locPosition, 0x80001234u);

    // A target the signed edit cannot read shows its message on "确定" and stores 0.
    prompts.expectBox(message(msg::kBadNumberFormat));
    EXPECT_TRUE(open(0, [&](QWidget& d) {
        // Set by code, so the text reaches the button as it stands. The unreadable text gives 0,
        // not the 12 in front of the letter.
        the(d, id::kLocPosition).setText("-12a");
        click(d, id::kOk);
    }));
    EXPECT_EQ(cfg.profile[0].locPosition, 0u);
}

TEST_F(PulseDialogTest, CancelAndTheCloseBoxLeaveTheRecord) {
    const ModuleConfig before = cfg;
    EXPECT_FALSE(open(0, [&](QWidget& d) {
        // A valid number, so its leave check raises no box and the click on the button goes
        // through.
        type(the(d, id::kMaxSpeed), "123");
        click(d, id::kCancel);
    }));
    // The action leaves the dialog open, so whenActive closes it: this is the way through the
    // close box.
    EXPECT_FALSE(open(1, [&](QWidget& d) { type(the(d, id::kMaxSpeed), "123"); }));
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

TEST_F(PulseDialogTest, WithoutAChannelOkClosesWithoutStoring) {
    // Leaves a typed value and a channel caption behind in the same dialog object, so the next
    // opening has something to clear.
    open(0, [](QWidget& d) { type(the(d, id::kMaxSpeed), "999"); });  // an earlier opening
    const ModuleConfig before = cfg;
    // Even "确定" returns false here: without a channel there is no place to store the values.
    EXPECT_FALSE(open(std::nullopt, [&](QWidget& d) {
        EXPECT_EQ(text(d, id::kChannelLabel), "------");
        EXPECT_EQ(text(d, id::kMaxSpeed), "");  // nothing of the earlier opening stays
        EXPECT_EQ(the<QComboBox>(d, id::kSegCount).currentIndex(), -1);
        click(d, id::kOk);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

TEST_F(PulseDialogTest, ThePreviewFollowsTheValuesAsTheyChange) {
    PulseProfile& p = cfg.profile[0];
    // A ramp averages (100 + 1100) / 2 = 600 PPS, so 600 pulses in 1 s. Two ramps leave 8800
    // pulses, which take 8 s at 1100 PPS.
    p = {0x100, 0, 0x1100, 0x100, 0x100, 0x1100, 0x10000};  // 1 s ramps 100..1100, 10000 pulses
    open(0, [&](QWidget& d) {
        const auto& preview = dialog.motionPreview();
        EXPECT_TRUE(preview.isVisible());
        // Ramps of 600 pulses each and 8 s at 1100 PPS.
        EXPECT_TRUE(preview.summary().contains(QStringLiteral("总时间 10.000 s")))
            << preview.summary().toStdString();
        EXPECT_TRUE(preview.summary().contains(QStringLiteral("峰值速度 1100 PPS")));
        EXPECT_EQ(preview.accessibleDescription(), preview.summary());

        // No focus change is needed, the preview follows the typing. The plateau takes 7800 / 2100
        // = 3.714 s, plus 2 s of ramps.
        type(the(d, id::kMaxSpeed), "2100");  // 1100 pulses a ramp, 7800 at 2100 PPS
        EXPECT_TRUE(preview.summary().contains(QStringLiteral("总时间 5.714 s")));

        // The two full ramps need 2200 pulses, so with 1000 the speed has to turn round before it
        // reaches its maximum.
        type(the(d, id::kLocPosition), "1000");  // too short for the plateau
        EXPECT_TRUE(preview.summary().contains(QStringLiteral("三角形")));

        pick(the<QListWidget>(d, id::kRunMode), 3);
        EXPECT_EQ(preview.motion().outcome, pulse::MotionOutcome::NotPositioning);
    });
    // The opening ended through the close box, so the 2100 seen by the preview must not reach the
    // record.
    EXPECT_EQ(cfg.profile[0].maxSpeed, 0x1100u);  // previewing stores nothing

    cfg.pulseMode[0] = {2, 0, 0, 1};
    // The expected times are position over speed: 2000 / 1000 = 2 s and 500 / 500 = 1 s, 3 s
    // together.
    cfg.segSpeed[0] = {0x1000, 0x500, 0, 0, 0, 0, 0, 0};
    cfg.segPosition[0] = {0x2000, 0x500, 0, 0, 0, 0, 0, 0};
    open(0, [&](QWidget&) {
        const QString summary = dialog.motionPreview().summary();
        EXPECT_TRUE(summary.contains(QStringLiteral("段1  2.000 s  1000 PPS  2000 脉冲")))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("段2  1.000 s  500 PPS  500 脉冲")));
        EXPECT_TRUE(summary.contains(QStringLiteral("总时间 3.000 s")));
    });
}

// Any text of the preview left in Chinese under the English file is one the file cannot replace.
bool hasCjk(const QString& text) {
    // The first range also holds CJK punctuation and the second the full-width forms, so a
    // leftover "（" is found too. The test goes by UTF-16 unit, so characters beyond U+FFFF go
    // unnoticed.
    return std::ranges::any_of(text, [](QChar c) {
        return (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
               (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
    });
}

// Every field of the segment table is read as its row and column, in the interface language.
TEST_F(PulseDialogTest, SegmentFieldsAreNamedByRowAndColumn) {
    // A destructor resets the path however the test ends, also after a failed ASSERT; otherwise
    // the English file would stay in force for later tests.
    struct BuiltInTextsAfterwards {
        ~BuiltInTextsAfterwards() { setLanguagePath({}); }
    } restore;
    namespace id = control::pulse;
    // The empty path stands for the built-in texts. The same dialog opens in both languages, so
    // the names must be set anew on each opening.
    for (const char* language : {"", MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en"}) {
        SCOPED_TRACE(language);
        setLanguagePath(language);
        open(0, [&](QWidget& shown) {
            for (std::size_t j = 0; j < id::kSegmentSpeeds.size(); ++j) {
                const QString column =
                    ui::controlText(*ui::findControl(shown, id::kSegmentCaptions[j]));
                const QString speedRow =
                    ui::controlText(*ui::findControl(shown, id::kSpeedRowCaption));
                const QString positionRow =
                    ui::controlText(*ui::findControl(shown, id::kPositionRowCaption));
                QWidget* speed = ui::findControl(shown, id::kSegmentSpeeds[j]);
                QWidget* position = ui::findControl(shown, id::kSegmentPositions[j]);
                // The expected name is put together from the captions on show, so a caption in
                // another language or column would make the two differ.
                EXPECT_EQ(speed->accessibleName(), speedRow + " " + column) << j;
                EXPECT_EQ(speed->accessibleDescription(), speed->accessibleName()) << j;
                EXPECT_EQ(position->accessibleName(), positionRow + " " + column) << j;
            }
            // Tests the first character, so the block is skipped for the empty path, where Chinese
            // is expected.
            if (*language) {  // the English file's captions, not the built-in Chinese
                EXPECT_FALSE(
                    hasCjk(ui::findControl(shown, id::kSegmentSpeeds[7])->accessibleName()));
            }
        });
    }
}

TEST_F(PulseDialogTest, ThePreviewTakesItsTextsFromTheLanguageFileOnEachOpening) {
    struct BuiltInTextsAfterwards {
        ~BuiltInTextsAfterwards() { setLanguagePath({}); }
    } restore;
    // Taken before the first opening and read in both, so the preview must remain the same object
    // from one opening to the next.
    const auto& preview = dialog.motionPreview();
    open(0, [&](QWidget&) { EXPECT_EQ(preview.accessibleName(), "运动预览（由当前数值计算）"); });

    setLanguagePath(MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en");
    cfg.profile[0] = {0x100, 0, 0x1100, 0x100, 0x100, 0x1100, 0x10000};
    open(0, [&](QWidget&) {
        EXPECT_EQ(preview.accessibleName(), "Motion preview (from the current values)");
        // Goes through all child widgets, so a part added to the preview later is covered without
        // a change here.
        for (const QWidget* part : preview.findChildren<QWidget*>())
            EXPECT_FALSE(hasCjk(part->accessibleName())) << part->accessibleName().toStdString();
        for (const QLabel* label : preview.findChildren<QLabel*>())
            EXPECT_FALSE(hasCjk(label->text())) << label->text().toStdString();
        EXPECT_TRUE(preview.summary().contains("Total time 10.000 s"))
            << preview.summary().toStdString();
    });

    using pulse::MotionOutcome, pulse::PhaseKind;
    const pulse::MotionPhase ramp{PhaseKind::Accelerate, 1, 100, 1100, 600};
    // Built by hand to bring up wordings that the opening above does not show: no positioning, a
    // stall, a segment without a value, and a run that waits for an interrupt.
    const pulse::MotionPreview motions[] = {
        {0, MotionOutcome::NotPositioning, {}},
        {0, MotionOutcome::Stalls, {{PhaseKind::Cruise, 0, 0, 0, 10}}},
        {2, MotionOutcome::SegmentWithoutValue, {{PhaseKind::Segment, 2, 500, 500, 1000, 0}}},
        {1,
         MotionOutcome::Determined,
         {ramp,
          {PhaseKind::UntilInterrupt, 0, 1100, 1100, 0},
          {PhaseKind::Cruise, 1, 1100, 1100, 1100},
          {PhaseKind::Decelerate, 1, 1100, 100, 600}},
         2,
         1100,
         2300,
         false,
         true},
    };
    for (const pulse::MotionPreview& motion : motions)
        for (const QString& line : pulse::previewLines(motion))
            EXPECT_FALSE(hasCjk(line)) << line.toStdString();
    // Entry 3 is the motion with the interrupt phase; its total of 2 and travel of 2300 must be
    // worded as counted from the interrupt.
    const QStringList lines = pulse::previewLines(motions[3]);
    EXPECT_TRUE(lines.contains("Total time after the interrupt 2.000 s"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Travel after the interrupt 2300 pulses, reverse"));
    EXPECT_TRUE(lines.contains("Accelerate  1.000 s  100→1100 PPS  600 pulses"));
}

// Each opening shows the lists in the language of that opening and the record's values, however
// the openings before it went: a language file that changes between two openings, a typed value
// that was cancelled (not even undoable), a channel label's caption and font.
TEST_F(PulseDialogTest, EachOpeningShowsItsOwnLanguageAndTheRecordWhateverCameBefore) {
    struct BuiltInTextsAfterwards {
        ~BuiltInTextsAfterwards() { setLanguagePath({}); }
    } restore;
    // The two channels hold different speeds, so a value left from the other channel cannot pass
    // for the right one.
    cfg.profile[0].maxSpeed = 0x1234;
    cfg.profile[1].maxSpeed = 0x99;
    struct Opening {
        const char* language;
        std::optional<int> channel;
        QString maxSpeed;
    };
    // The order matters: the language changes with the channel kept, the channel goes away with
    // the language kept, then both change. Each step can expose a different leftover.
    const Opening openings[] = {
        {"", 0, "1234"},
        {MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en", 0, "1234"},
        {MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en", std::nullopt, ""},
        {"", 1, "99"},
        {"", std::nullopt, ""},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(std::string(o.language) + " channel " +
                     (o.channel ? std::to_string(*o.channel) : "none"));
        setLanguagePath(o.language);
        open(o.channel, [&](QWidget& d) {
            // Runs inside the opening, so the expected texts are loaded with the language path of
            // that opening.
            const auto entries = [](pulse::PulseList l) {
                QStringList texts;
                for (int messageId : pulse::listItems(l))
                    texts << QString::fromStdString(message(messageId));
                return texts;
            };
            const auto& runModes = the<QListWidget>(d, id::kRunMode);
            QStringList shown;
            for (int i = 0; i < runModes.count(); ++i)
                shown << runModes.item(i)->text();
            EXPECT_EQ(shown, entries(pulse::PulseList::RunMode));
            for (pulse::PulseList l : {pulse::PulseList::DataMode, pulse::PulseList::LocMode,
                                       pulse::PulseList::SegCount, pulse::PulseList::Direction}) {
                const auto& box = the<QComboBox>(d, pulse::listControlId(l));
                QStringList items;
                for (int i = 0; i < box.count(); ++i)
                    items << box.itemText(i);
                // Compares the complete list, so entries added twice by a second opening or left
                // in the old order are noticed.
                EXPECT_EQ(items, entries(l));
            }
            auto& maxSpeed = the(d, id::kMaxSpeed);
            EXPECT_EQ(maxSpeed.text(), o.maxSpeed);
            // Filling the field must also clear its undo history, or Ctrl+Z would bring back text
            // from an earlier opening.
            EXPECT_FALSE(maxSpeed.isUndoAvailable());
            const auto& label = the<QLabel>(d, id::kChannelLabel);
            EXPECT_EQ(label.text(), o.channel ? QString::fromStdString(message(
                                                    pulse::channelCaptionMessage(*o.channel)))
                                              : "------");
            QFont captionFont(QStringLiteral("宋体"));
            captionFont.setPixelSize(12);
            captionFont.setWeight(QFont::Normal);
            captionFont.setStyleHint(QFont::SansSerif);
            const QFont inherited = label.parentWidget()->font();
            // A widget reports its font merged with the inherited one, so the expected font is
            // resolved against the parent's. Without a channel no trace of the caption font may
            // remain.
            EXPECT_EQ(label.font(), o.channel ? captionFont.resolve(inherited) : inherited);
            type(maxSpeed, "777");  // cancelled by the close box: the next opening shows none of it
        });
    }
}

TEST_F(PulseDialogTest, TheChannelEditorsOpenTheDialogForTheChannelAskedForOverItsOwner) {
    pulse::DialogChannelEditors editors(cfg, prompts);
    QWidget owner;
    // The owner has a window handle only once it is shown; without it the comparison below could
    // hold between two null pointers.
    owner.show();
    whenActive([&owner](QWidget& d) {
        EXPECT_EQ(text(d, id::kChannelLabel), QString::fromStdString(message(1130)));
        EXPECT_EQ(d.windowHandle()->transientParent(), owner.windowHandle());
        // Confirming makes editPulse return true; the cancelled PWM dialog further down gives
        // false.
        click(d, id::kOk);
    });
    EXPECT_TRUE(editors.editPulse(1, &owner));
    whenActive([&owner](QWidget& d) {
        EXPECT_EQ(d.windowHandle()->transientParent(), owner.windowHandle());
        click(d, control::pwm::kCancel);
    });
    EXPECT_FALSE(editors.editPwm(0, &owner));
    // The channels are 0 and 1. Nothing is queued to close a dialog here, so the call for 2 has to
    // return without opening one.
    EXPECT_FALSE(editors.editPulse(2, &owner));
    EXPECT_EQ(cfg.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
    EXPECT_EQ(cfg.pwmChanEnabled, (std::array<uint32_t, 2>{0, 0}));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

// Gives the first matching row, or -1 when there is none; the callers assert on that before they
// pick.
int rowContaining(const QListWidget& list, const QString& text) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text().contains(text))
            return row;
    return -1;
}

// The I/O dialog opens the editors through its seam: a pulse pick on OUT2 edits channel 2, a
// PWM pick on OUT0 edits PWM channel 1, and what they commit is in the record.
TEST(ChannelEditorsInTheIoDialog, PicksOpenTheEditorOfTheirChannel) {
    ModuleConfig cfg;
    ScriptedPrompts prompts;
    // Declared before the I/O dialog, which keeps a pointer to it, so the editors are destroyed
    // after the dialog.
    pulse::DialogChannelEditors editors(cfg, prompts);
    io::CIOConfig ioDialog({cfg, prompts, textService(), &editors});
    ioDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ioDialog));

    auto& out2 = the<QListWidget>(ioDialog, control::io::kOutputLists[2]);
    const int pulseRow = rowContaining(out2, QStringLiteral("脉冲"));
    ASSERT_GE(pulseRow, 0);
    // Queued before the pick, since the pick itself opens the modal editor and returns only once
    // that is closed.
    whenActive([](QWidget& d) {
        EXPECT_EQ(text(d, id::kChannelLabel), QString::fromStdString(message(1130)));
        type(the(d, id::kMaxSpeed), "777");
        click(d, id::kOk);
    });
    pick(out2, pulseRow);
    EXPECT_EQ(cfg.outputMode[2], kPulseOutput);
    // OUT2 belongs to the second pulse channel, index 1, and the typed 777 is stored by its digits
    // as 0x777.
    EXPECT_EQ(cfg.profile[1].maxSpeed, 0x777u);

    auto& out0 = the<QListWidget>(ioDialog, control::io::kOutputLists[0]);
    const int pwmRow = rowContaining(out0, QStringLiteral("PWM"));
    ASSERT_GE(pwmRow, 0);
    whenActive([](QWidget& d) {
        type(the(d, control::pwm::kWidth), "55");
        click(d, control::pwm::kOk);
    });
    pick(out0, pwmRow);
    EXPECT_EQ(cfg.outputMode[0], kPwmOutput);
    // OUT0 belongs to the first PWM channel. The width is stored as the plain number 55, not as
    // digits in hex places like the pulse values.
    EXPECT_EQ(cfg.pwmWidth[0], 55);
    EXPECT_EQ(cfg.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));
    EXPECT_EQ(cfg.pwmChanEnabled, (std::array<uint32_t, 2>{0, 0}));
    ioDialog.close();
}

}  // namespace
}  // namespace merix::test
