// The PWM dialog offscreen, through the scripted prompts: opening, the leave checks, the time
// base change, "确定", Enter, Escape, "取消" and the close box, and the toolkit's integer message.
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

// Each test gets a new record, prompt script and dialog. The dialog's steps are passed in as a
// callback, and the record is checked once the dialog has closed.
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
    ScriptedPrompts prompts;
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
