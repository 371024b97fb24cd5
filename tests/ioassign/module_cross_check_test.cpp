// The editors against the module model of the simulator, which keeps its own copy of the
// sharing and value rules as the firmware would: every record the editors can produce is one
// the module accepts, and every record the module refuses is one the editors cannot produce.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ferrum/merix_module.h"
#include "ioassign/assignment.h"
#include "ioassign/input_panels.h"
#include "pulse/pulse_rules.h"
#include "pulse/pwm_rules.h"
#include "transfer/module_image.h"

namespace merix {
namespace {

using Codes = std::array<uint32_t, 8>;  // inputs A..D, then OUT0..OUT3

Codes codesOf(const PersistentConfig& c) {
    return {c.inputMode[0],  c.inputMode[1],  c.inputMode[2],  c.inputMode[3],
            c.outputMode[0], c.outputMode[1], c.outputMode[2], c.outputMode[3]};
}

ModuleConfig withCodes(const Codes& codes) {
    ModuleConfig c;
    for (int k = 0; k < 4; ++k) {
        c.inputMode[k] = codes[k];
        c.outputMode[k] = codes[4 + k];
    }
    return c;
}

// What the module says of the image that writing the record (while the PLC runs) leaves.
ferrum::ConfigCheck moduleVerdict(const PersistentConfig& c) {
    ModuleImage image;
    for (const WriteBlock& block : planWriteBlocks(c, true))
        image.put(block.offset, block.words);
    return ferrum::checkConfiguration(std::span<const uint16_t, kImageWords>(image.words));
}

// Every assignment the function lists can reach from the start values, by any sequence of picks
// on usable lists (the editors opened by a pick change no code).
std::set<Codes> reachableAssignments() {
    ModuleConfig start;
    io::initAssignment(start);
    std::set<Codes> seen{codesOf(start)};
    std::vector<Codes> open{codesOf(start)};
    while (!open.empty()) {
        const Codes codes = open.back();
        open.pop_back();
        for (io::ModeList list : io::kModeLists) {
            const ModuleConfig from = withCodes(codes);
            const io::ListView view = io::listView(from, list);
            if (!view.enabled)
                continue;
            for (std::size_t position = 0; position < view.items.size(); ++position) {
                ModuleConfig next = from;
                io::pick(next, list, static_cast<int>(position));
                if (seen.insert(codesOf(next)).second)
                    open.push_back(codesOf(next));
            }
        }
    }
    return seen;
}

TEST(ModuleCrossCheck, EveryAssignmentTheListsReachIsAccepted) {
    const std::set<Codes> reachable = reachableAssignments();
    EXPECT_GT(reachable.size(), 100u);
    for (const Codes& codes : reachable) {
        const ferrum::ConfigCheck verdict = moduleVerdict(withCodes(codes));
        EXPECT_TRUE(verdict.accepted()) << verdict.reason;
    }
}

// All assignments of codes each position takes: the ones the module refuses break a sharing
// rule, and no sequence of picks reaches them; the ones it accepts are all reachable.
TEST(ModuleCrossCheck, EveryAssignmentTheModuleRefusesIsOutOfReach) {
    const std::set<Codes> reachable = reachableAssignments();
    std::size_t refused = 0;
    Codes codes{};
    const auto takes = [](int slot, uint32_t code) {
        return slot < 4 ? inputTakesCode(slot, code) : outputTakesCode(slot - 4, code);
    };
    const std::function<void(int)> visit = [&](int slot) {
        if (slot == 8) {
            const ferrum::ConfigCheck verdict = moduleVerdict(withCodes(codes));
            const bool reached = reachable.count(codes) == 1;
            if (!verdict.accepted()) {
                ++refused;
                EXPECT_EQ(verdict.code, ferrum::kRefusedSharing) << verdict.reason;
                EXPECT_FALSE(reached) << verdict.reason;
            } else {
                EXPECT_TRUE(reached);
            }
            return;
        }
        for (uint32_t code = 0; code <= 5; ++code) {
            if (!takes(slot, code))
                continue;
            codes[slot] = code;
            visit(slot + 1);
        }
    };
    visit(0);
    EXPECT_GT(refused, 0u);
}

// The value checks of the editors against the module's: a value an editor lets through is one
// the module accepts (so a value the module refuses never gets past an editor).
class ValueCrossCheck : public testing::Test {
  protected:
    // Pulse channel 1 on OUT0, PWM channel 2 on OUT2, a resetting counter on A, plain B.
    static ModuleConfig base() {
        ModuleConfig c = withCodes({1, 3, 0, 0, 1, 0, 4, 0});
        c.countMode[0] = 1;
        return c;
    }
    static bool accepted(const PersistentConfig& c) { return moduleVerdict(c).accepted(); }

    const std::vector<std::string> candidates_{
        "",      "0",     "1",       "2",       "99",      "100",     "101",         "2000",
        "2001",  "6550",  "6551",    "9999",    "10000",   "50000",   "50001",       "65535",
        "65536", "99999", "8388607", "8388608", "8395158", "9999999", "99999999999", "---"};
};

TEST_F(ValueCrossCheck, ProfileFields) {
    using pulse::ProfileField;
    for (ProfileField field :
         {ProfileField::StartSpeed, ProfileField::LocSpeed, ProfileField::AccTime,
          ProfileField::DecTime, ProfileField::MinSpeed, ProfileField::MaxSpeed}) {
        for (const std::string& typed : candidates_) {
            ModuleConfig c = base();
            c.pulseChanEnabled[0] = 1;
            pulse::PulseForm form = pulse::openingForm(c, 0);
            const pulse::FieldCheck check = pulse::leaveCheck(field, typed);
            form.text(field) = check.emptyReplacement ? *check.emptyReplacement : typed;
            ASSERT_TRUE(pulse::commitPulse(c, form));
            if (check.messageId == 0) {
                EXPECT_TRUE(accepted(c)) << static_cast<int>(field) << " " << typed;
            }
        }
    }
}

TEST_F(ValueCrossCheck, SegmentFieldsOfEveryCount) {
    for (int count = 0; count < 8; ++count) {
        for (pulse::SegmentKind kind : {pulse::SegmentKind::Speed, pulse::SegmentKind::Position}) {
            for (const std::string& typed : candidates_) {
                if (typed == pulse::kUnusedSegmentText)
                    continue;  // the digit edit takes no "-" (see docs/editors.md)
                ModuleConfig c = base();
                c.pulseMode[0].runMode = 2;
                c.pulseMode[0].segCount = static_cast<uint16_t>(count);
                c.pulseChanEnabled[0] = 1;
                pulse::PulseForm form = pulse::openingForm(c, 0);
                const auto update = *pulse::segmentCountUpdate(c, 0, count, form);
                for (int j = 0; j < pulse::kSegments; ++j) {
                    form.segSpeed[j] = update[j].speedText;
                    form.segPosition[j] = update[j].positionText;
                }
                const pulse::FieldCheck check = pulse::checkSegmentText(kind, typed);
                std::string& field = kind == pulse::SegmentKind::Speed ? form.segSpeed[count]
                                                                       : form.segPosition[count];
                field = check.emptyReplacement ? *check.emptyReplacement : typed;
                ASSERT_TRUE(pulse::commitPulse(c, form));
                if (check.messageId == 0) {
                    EXPECT_TRUE(accepted(c)) << count << " " << typed;
                }
            }
        }
    }
}

TEST_F(ValueCrossCheck, PwmPeriodUnderEachTimeBase) {
    for (int timeBase : {0, 1}) {
        for (const std::string& typed : candidates_) {
            ModuleConfig c = base();
            c.pwmChanEnabled[1] = 1;
            pulse::PwmForm form = pulse::openingPwmForm(c, 1);
            pulse::timeBaseChanged(form, timeBase);
            const pulse::PwmStep step = pulse::leavePeriod(form, "0", typed);
            // What "确定" commits after the leave check put its text back into the field.
            std::vector<pulse::Notice> notices;
            ASSERT_EQ(pulse::confirmPwm(c, form, step.widthText, step.periodText, notices),
                      pulse::PwmClose::Committed);
            EXPECT_TRUE(accepted(c)) << timeBase << " " << typed;
        }
    }
}

TEST_F(ValueCrossCheck, InputPanelFields) {
    for (const std::string& typed : candidates_) {
        ModuleConfig c = base();
        if (io::filterTextEdited(c, 1, typed).messageId == 0) {
            EXPECT_TRUE(accepted(c)) << "filter " << typed;
        }
        c = base();
        if (io::holdTimeEdited(c, 0, typed).messageId == 0) {
            EXPECT_TRUE(accepted(c)) << "hold " << typed;
        }
    }
    for (const char* preset : {"-9999999", "9999999", "-", "1-2", "1.5", "-0"}) {
        ModuleConfig c = base();
        io::presetEdited(c, 0, preset);
        EXPECT_TRUE(accepted(c)) << "preset " << preset;
    }
}

// The module refuses what the checks hold back: spot checks that the two copies of the rules
// really disagree with the values the editors reset.
TEST_F(ValueCrossCheck, TheModuleRefusesWhatTheChecksHoldBack) {
    ModuleConfig c = base();
    c.profile[0].startSpeed = 0x2001;
    EXPECT_FALSE(accepted(c));
    EXPECT_NE(pulse::leaveCheck(pulse::ProfileField::StartSpeed, "2001").messageId, 0);
    c = base();
    c.pwmTimeBase[1] = 0;
    c.pwmPeriod[1] = 50;
    EXPECT_FALSE(accepted(c));
    pulse::PwmForm form{0, 0, 50};
    EXPECT_FALSE(pulse::leavePeriod(form, "0", "50").notices.empty());
    c = base();
    c.pulseMode[0].runMode = 2;
    c.segSpeed[0][0] = 0x50001;
    EXPECT_FALSE(accepted(c));
    EXPECT_NE(pulse::checkSegmentText(pulse::SegmentKind::Speed, "50001").messageId, 0);
}

}  // namespace
}  // namespace merix
