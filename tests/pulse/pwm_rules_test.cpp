/*
 * Runs the PWM form's rules on plain values, with no dialog. A form is loaded from one channel of
 * the record, and field texts or a time base change are then applied to it. Each such step updates
 * the form's members and returns the notices to show with both texts to display. Closing reads the
 * texts again and reports whether the record was written, the form stays open or it closes without
 * a commit. Several tests pass one form through successive calls, so the order of their lines
 * matters.
 */
#include "pulse/pwm_rules.h"

#include <gtest/gtest.h>

#include "resources/message_ids.h"

namespace merix::pulse {
namespace {

const Notice kEnterAnInteger{msg::kEnterAnInteger};

// Text that is no number gives no value, but a number too large for 32 bits is clamped. The range
// checks can therefore reject it with their own message instead of asking for an integer.
TEST(PwmFields, ToolkitIntegerConversion) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"70000", 70000},
        {" 12 ", 12},
        {"-5", -5},
        {"+7", 7},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12a", std::nullopt},
        {"-", std::nullopt},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(toolkitInteger(text), value) << text;
}

TEST(PwmOpening, MembersAndTimeBaseFromTheRecord) {
    ModuleConfig c;
    c.pwmTimeBase[1] = 1;
    c.pwmWidth[1] = 30;
    c.pwmPeriod[1] = 40;
    EXPECT_EQ(openingPwmForm(c, 1), (PwmForm{1, 30, 40}));
    // 7 matches neither time base item, so the form opens with -1, no selection. The untouched
    // channel also shows the defaults, width 0 and period 100.
    c.pwmTimeBase[0] = 7;
    EXPECT_EQ(openingPwmForm(c, 0), (PwmForm{-1, 0, 100}));
    c.pwmChanEnabled = {0, 1};
    EXPECT_EQ(editedPwmChannel(c), 1);
    clearPwmChannelFlags(c);
    EXPECT_FALSE(editedPwmChannel(c));
    EXPECT_EQ(timeBaseItems()[1], 1134);
}

TEST(PwmLeave, PeriodAgainstTheTimeBase) {
    PwmForm form{0, 10, 100};
    EXPECT_EQ(leavePeriod(form, "10", "50"), (PwmStep{{{1136}}, "10", "100"}));
    EXPECT_EQ(form.period, 100);

    form = {1, 10, 100};
    EXPECT_EQ(leavePeriod(form, "10", "50"), (PwmStep{{}, "10", "50"}));
    EXPECT_EQ(leavePeriod(form, "10", "1"), (PwmStep{{{1135}}, "10", "2"}));
    // The clamped INT32_MAX is too high, yet the reset value is 2 as for a period that is too low,
    // not the nearest limit.
    EXPECT_EQ(leavePeriod(form, "10", "99999999999"), (PwmStep{{{1135}}, "10", "2"}));

    form = {-1, 10, 100};
    EXPECT_EQ(leavePeriod(form, "10", "1"), (PwmStep{{}, "10", "1"}));  // no time base: no check
}

TEST(PwmLeave, Width) {
    PwmForm form{0, 10, 100};
    EXPECT_EQ(leaveWidth(form, "70000", "100"), (PwmStep{{{1137}}, "0", "100"}));
    EXPECT_EQ(leaveWidth(form, "65535", "100"), (PwmStep{{}, "65535", "100"}));
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and pass, so this row fails if the
    // conversion wraps instead of clamping.
    EXPECT_EQ(leaveWidth(form, "4294967297", "100"), (PwmStep{{{1137}}, "0", "100"}));
}

TEST(PwmLeave, AnUnreadableFieldKeepsTheMembers) {
    PwmForm form{0, 10, 200};
    // The width reads, the period does not and keeps its value; both show the members again.
    EXPECT_EQ(leaveWidth(form, "20", ""), (PwmStep{{kEnterAnInteger}, "20", "200"}));
    // Starts from the width 20 stored by the call above. The unreadable width ends the reading, so
    // the valid "300" is not taken and the period stays 200.
    EXPECT_EQ(leavePeriod(form, "x", "300"), (PwmStep{{kEnterAnInteger}, "20", "200"}));
}

TEST(PwmTimeBase, ChangeMovesAPeriodOutsideTheRangeSilently) {
    PwmForm form{1, 10, 50};
    EXPECT_EQ(timeBaseChanged(form, 0), (PwmStep{{}, "10", "100"}));
    // 100 is valid under both time bases, so switching back does not restore the earlier 50.
    EXPECT_EQ(timeBaseChanged(form, 1), (PwmStep{{}, "10", "100"}));
    form.period = 1;
    EXPECT_EQ(timeBaseChanged(form, 1).periodText, "2");
    EXPECT_EQ(form.timeBase, 1);
}

TEST(PwmClose, OkCommitsTheFieldsOfTheEditedChannel) {
    ModuleConfig c;
    c.pwmChanEnabled[1] = 1;
    PwmForm form = openingPwmForm(c, 1);
    form.timeBase = 1;
    std::vector<Notice> notices;
    EXPECT_EQ(confirmPwm(c, form, "65535", "5", notices), PwmClose::Committed);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(c.pwmTimeBase[1], 1);
    EXPECT_EQ(c.pwmPeriod[1], 5);
    EXPECT_EQ(c.pwmWidth[1], 65535);
    EXPECT_EQ(c.pwmPeriod[0], 100);

    form.timeBase = -1;  // no time base: no period check
    confirmPwm(c, form, "1", "1", notices);
    // The -1 of an empty selection is stored as 0xFF.
    EXPECT_EQ(c.pwmTimeBase[1], 0xFF);
    EXPECT_EQ(c.pwmPeriod[1], 1);
}

// The commit checks what it reads as leaving the fields would: a text that a check rejects (one
// typed into a field that still has the focus) is reset in the member and never stored.
TEST(PwmClose, OkStoresNothingThatAFieldCheckRejects) {
    struct Case {
        int timeBase;
        const char* width;
        const char* period;
        std::vector<Notice> notices;
        PwmForm after;
    } cases[] = {
        {0, "70000", "300", {{msg::kWidthRange}}, {0, 0, 300}},
        {0, "-1", "300", {{msg::kWidthRange}}, {0, 0, 300}},
        {0, "10", "50", {{msg::kPeriodRange200ns}}, {0, 10, 100}},
        {1, "10", "70000", {{msg::kPeriodRange51us}}, {1, 10, 2}},
        {1, "70000", "1", {{msg::kWidthRange}, {msg::kPeriodRange51us}}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.period);
        ModuleConfig config;
        config.pwmChanEnabled[0] = 1;
        const PersistentConfig before = config.persistent();
        PwmForm form = openingPwmForm(config, 0);
        form.timeBase = c.timeBase;
        std::vector<Notice> notices;
        EXPECT_EQ(confirmPwm(config, form, c.width, c.period, notices), PwmClose::StaysOpen);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(form, c.after);
        EXPECT_EQ(config.persistent(), before);
    }
}

TEST(PwmClose, WithoutAChannelOrReadableFieldsNothingIsCommitted) {
    ModuleConfig c;
    PwmForm form{0, 10, 100};
    std::vector<Notice> notices;
    const PersistentConfig before = c.persistent();
    EXPECT_EQ(confirmPwm(c, form, "20", "200", notices), PwmClose::WithoutCommit);
    EXPECT_EQ(c.persistent(), before);

    c.pwmChanEnabled[0] = 1;
    EXPECT_EQ(confirmPwm(c, form, "", "200", notices), PwmClose::StaysOpen);
    // The vector is shared with the call above, so a single notice also proves that closing
    // without a channel added none.
    EXPECT_EQ(notices, std::vector{kEnterAnInteger});
    EXPECT_EQ(c.persistent(), before);
}

TEST(PwmClose, EnterReadsButNeverCommits) {
    ModuleConfig c;
    c.pwmChanEnabled[0] = 1;
    PwmForm form = openingPwmForm(c, 0);
    std::vector<Notice> notices;
    EXPECT_EQ(enterInPwm(form, "20", "300", notices), PwmClose::WithoutCommit);
    EXPECT_EQ(form.width, 20);
    EXPECT_EQ(c.pwmWidth[0], 0);
    EXPECT_EQ(enterInPwm(form, "abc", "300", notices), PwmClose::StaysOpen);
}

}  // namespace
}  // namespace merix::pulse
