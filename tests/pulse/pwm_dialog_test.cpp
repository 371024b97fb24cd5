// The PWM dialog offscreen, through scripted prompts whose boxes take the focus as real ones do:
// opening, the leave checks, the time base change, "确定", Enter, Escape, "取消" and the close
// box, and the toolkit's integer message.
#include <QComboBox>

#include "dialog_test.h"
#include "pulse/pwm_dialog.h"
#include "pulse/pwm_rules.h"
#include "resources/ids.h"
#include "support/scripted_prompts.h"

namespace merix::test {
namespace {

namespace id = control::pwm;
using pulse::CPwmConfig;

// The expected wording is spelled out here, so these tests fail if the text shown for an
// unreadable number changes.
const std::string kInteger = "Please enter an integer.";

class PwmDialogTest : public ::testing::Test {
  protected:
    // One opening for `channel` (none: no flag set) with `act` on the dialog.
    bool open(std::function<void(QWidget&)> act, std::optional<int> channel = 0) {
        // This is set after the dialog object is built, so edit() has to read the channel flag
        // from cfg when it runs.
        if (channel)
            cfg.pwmChanEnabled[*channel] = 1;
        // The steps are registered before edit(), because they must run while that call is still
        // in progress; its result is known only afterwards.
        whenActive(act);
        const bool committed = dialog.edit(nullptr);
        // Both flags must be down after any kind of close. Otherwise a later opening in the same
        // test could start with a channel it did not ask for.
        EXPECT_EQ(cfg.pwmChanEnabled, (std::array<uint32_t, 2>{0, 0}));
        return committed;
    }
    // Moving the focus away is what triggers the check. The time base list can serve as the target
    // for both number fields because it is neither of them.
    void leave(QWidget& d, int field, const QString& typed) {
        type(the(d, field), typed);
        leaveTo(the<QWidget>(d, id::kTimeBase));
    }

    ModuleConfig cfg;
    FocusTakingPrompts prompts;
    // Declared last because members are built in order and the dialog works on the cfg and prompts
    // above it.
    CPwmConfig dialog{cfg, prompts};
};

TEST_F(PwmDialogTest, OpensWithTheStoredTimeBaseWidthAndPeriod) {
    cfg.pwmTimeBase[1] = 1;
    cfg.pwmWidth[1] = 30;
    cfg.pwmPeriod[1] = 70;
    open(
        [](QWidget& d) {
            auto& timeBase = the<QComboBox>(d, id::kTimeBase);
            ASSERT_EQ(timeBase.count(), 2);
            EXPECT_EQ(timeBase.itemText(0), QString::fromStdString(message(1133)));
            EXPECT_EQ(timeBase.itemText(1), QString::fromStdString(message(1134)));
            EXPECT_EQ(timeBase.currentIndex(), 1);
            EXPECT_EQ(text(d, id::kWidth), "30");
            EXPECT_EQ(text(d, id::kPeriod), "70");
        },
        1);
}

// verify() follows each leave, so every box is tied to the step that raised it and not just to the
// test as a whole.
TEST_F(PwmDialogTest, LeavingAFieldChecksItAgainstTheTimeBase) {
    open([&](QWidget& d) {
        prompts.expectBox(message(1136));
        leave(d, id::kPeriod, "50");  // 200 ns
        prompts.verify();
        EXPECT_EQ(text(d, id::kPeriod), "100");

        prompts.expectBox(message(1137));
        leave(d, id::kWidth, "70000");
        prompts.verify();
        EXPECT_EQ(text(d, id::kWidth), "0");

        prompts.expectBox(kInteger);  // the member keeps its value
        leave(d, id::kWidth, "");
        prompts.verify();
        EXPECT_EQ(text(d, id::kWidth), "0");

        // 50 is a period of 51.2 μs; back to 200 ns makes it 100 without a word, and it stays.
        auto& timeBase = the<QComboBox>(d, id::kTimeBase);
        pick(timeBase, 1);
        leave(d, id::kPeriod, "50");
        EXPECT_EQ(text(d, id::kPeriod), "50");
        pick(timeBase, 0);
        EXPECT_EQ(text(d, id::kPeriod), "100");
        pick(timeBase, 1);
        EXPECT_EQ(text(d, id::kPeriod), "100");
    });
}

// The box of a failed check takes the focus from the field the user moved to; that is no leaving
// of that field, and nothing reads the rejected text again: it never comes back.
TEST_F(PwmDialogTest, ARejectedValueNeverComesBackOrReachesTheRecord) {
    cfg.pwmWidth[0] = 25;
    EXPECT_TRUE(open([&](QWidget& d) {
        auto& width = the(d, id::kWidth);
        auto& period = the(d, id::kPeriod);
        prompts.expectBox(message(1137));
        type(width, "70000");
        leaveTo(period);  // as Tab does
        prompts.verify();
        EXPECT_EQ(width.text(), "0");
        EXPECT_EQ(dialog.members().width, 0);

        pick(the<QComboBox>(d, id::kTimeBase), 1);
        EXPECT_EQ(width.text(), "0");

        // Emptied: the toolkit's one message, and the member as it stands, not a stale one.
        prompts.expectBox(kInteger);
        type(width, "");
        leaveTo(period);
        prompts.verify();
        EXPECT_EQ(width.text(), "0");
        click(d, id::kOk);
    }));
    EXPECT_EQ(cfg.pwmWidth[0], 0);
    EXPECT_EQ(cfg.pwmTimeBase[0], 1);
}

// "确定" pressed while the focus is still in a field that was never left (an accessibility
// action, a shortcut): the field's check runs first, and a value it rejects is not committed.
TEST_F(PwmDialogTest, OkChecksAFieldThatStillHasTheFocus) {
    struct Case {
        int field;
        const char* typed;
        int messageId;
        const char* shown;
    } cases[] = {
        {id::kWidth, "70000", 1137, "0"}, {id::kPeriod, "50", 1136, "100"},  // 200 ns
    };
    const ModuleConfig before = cfg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_FALSE(open([&](QWidget& d) {
            prompts.expectBox(message(c.messageId));
            type(the(d, c.field), c.typed);
            press(d, id::kOk);
            prompts.verify();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(text(d, c.field), c.shown);
            click(d, id::kCancel);
        }));
        EXPECT_EQ(cfg.persistent(), before.persistent());
    }
    EXPECT_TRUE(open([&](QWidget& d) {
        type(the(d, id::kWidth), "300");
        press(d, id::kOk);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.pwmWidth[0], 300);
}

// Time base 1 is picked first because the period of 60 depends on it: under time base 0 the
// smallest period is 100, and the check would raise message 1136.
TEST_F(PwmDialogTest, OkCommitsTheMembers) {
    EXPECT_TRUE(open([](QWidget& d) {
        pick(the<QComboBox>(d, id::kTimeBase), 1);
        type(the(d, id::kWidth), "40");
        type(the(d, id::kPeriod), "60");
        click(d, id::kOk);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.pwmTimeBase[0], 1);
    EXPECT_EQ(cfg.pwmWidth[0], 40);
    EXPECT_EQ(cfg.pwmPeriod[0], 60);
}

TEST_F(PwmDialogTest, WithoutAChannelOkClosesWithoutStoring) {
    const ModuleConfig before = cfg;
    EXPECT_FALSE(open(
        [](QWidget& d) {
            type(the(d, id::kWidth), "77");
            click(d, id::kOk);
            EXPECT_FALSE(d.isVisible());
        },
        std::nullopt));
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

// The click first takes the focus from the width field. The failed check then swallows the click,
// so the dialog is still visible and nothing is stored.
TEST_F(PwmDialogTest, AClickThatFailsALeaveCheckDoesNotRunItsButton) {
    const ModuleConfig before = cfg;
    open([&](QWidget& d) {
        prompts.expectBox(message(1137));
        type(the(d, id::kWidth), "70000");
        click(d, id::kOk);
        prompts.verify();
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

// One opening covers both outcomes: the empty period holds the dialog open, then readable values
// let it close. Return and keypad Enter are each used once.
TEST_F(PwmDialogTest, EnterClosesWithoutCommittingUnlessAFieldCannotBeRead) {
    const ModuleConfig before = cfg;
    EXPECT_FALSE(open([&](QWidget& d) {
        type(the(d, id::kPeriod), "");
        prompts.expectBox(kInteger);
        QTest::keyClick(&the(d, id::kPeriod), Qt::Key_Return);
        prompts.verify();
        EXPECT_TRUE(d.isVisible());
        type(the(d, id::kPeriod), "300");
        type(the(d, id::kWidth), "12");
        QTest::keyClick(&the(d, id::kWidth), Qt::Key_Enter);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

TEST_F(PwmDialogTest, EscapeCancelAndTheCloseBoxCloseWithoutCommitting) {
    const ModuleConfig before = cfg;
    const std::function<void(QWidget&)> closers[] = {
        [](QWidget& d) { QTest::keyClick(&the(d, id::kWidth), Qt::Key_Escape); },
        [](QWidget& d) { click(d, id::kCancel); },
        [](QWidget& d) { d.close(); },
    };
    // Every closer needs its own opening, and open() raises the channel flag again each time
    // because the previous edit() cleared it.
    for (const auto& close : closers) {
        EXPECT_FALSE(open([&](QWidget& d) {
            type(the(d, id::kWidth), "12");
            close(d);
            EXPECT_FALSE(d.isVisible());
        }));
    }
    EXPECT_EQ(cfg.persistent(), before.persistent());
}

}  // namespace
}  // namespace merix::test
