/*
 * Checks which control ids are marked when a record differs from an earlier copy, and which field
 * names each mark carries. A case supplies a starting record and a change; marksAfter applies the
 * change and passes the differences, along with the changed record, to differingControls. The
 * record matters as well as the differences, because its function codes decide which parameters
 * are on show.
 */
#include "ioassign/differing_controls.h"

#include <gtest/gtest.h>

namespace merix::io {
namespace {

std::vector<DifferingControl> marksAfter(void (*change)(PersistentConfig&),
                                         PersistentConfig record = {}) {
    // Has to be taken before the change runs, or the two records would be equal and nothing would
    // differ.
    const PersistentConfig copy = record;
    change(record);
    return differingControls(record, differences(record, copy));
}

struct MarkCase {
    const char* what;
    PersistentConfig record;
    void (*change)(PersistentConfig&);
    std::vector<DifferingControl> marked;
};

PersistentConfig withInputs(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    PersistentConfig r;
    r.inputMode = {a, b, c, d};
    return r;
}

TEST(DifferingControls, EachFieldMarksTheControlThatShowsOrEditsIt) {
    // Marks are expected in ascending control id, not in the order of the changes: 1050 comes
    // before 1053 although profile[0] changes first. Fields that share a control are gathered in
    // one mark.
    const MarkCase cases[] = {
        {"function codes mark their lists",
         {},
         [](PersistentConfig& r) {
             r.inputMode[2] = 3;
             r.outputMode[3] = 2;
         },
         {{1046, {"inputMode[2]"}}, {1052, {"outputMode[3]"}}}},
        {"channel 1's profile and PWM timing mark OUT0, channel 2's segments OUT2",
         {},
         [](PersistentConfig& r) {
             r.profile[0].startSpeed = 5;
             r.pwmPeriod[0] = 9;
             r.segSpeed[1][7] = 3;
             r.pulseMode[1].runMode = 2;
         },
         {{1050, {"pulseMode[1].runMode", "segSpeed[1][7]"}},
          {1053, {"profile[0].startSpeed", "pwmPeriod[0]"}}}},
        {"a counter's parameters mark its panel rows",
         withInputs(1, 0, 0, 1),
         [](PersistentConfig& r) {
             r.activeEdge[3] = 2;
             r.countMode[0] = 1;
             r.matchHoldTime[0] = 7;
             r.presetValue[3] = 0x12;
         },
         {{103, {"countMode[0]"}},
          {104, {"matchHoldTime[0]"}},
          {109, {"presetValue[3]"}},
          {120, {"activeEdge[3]"}}}},
        {"the pair multiplier shows on A and C, the filter time on a plain input",
         withInputs(2, 3, 2, 0),
         [](PersistentConfig& r) {
             // countRate has one entry per input pair, so index 1 belongs to C, while filterTime
             // is indexed by input and 1 means B.
             r.countRate = {1, 1};
             r.filterTime[1] = 20;
         },
         {{102, {"countRate[0]"}}, {112, {"filterTime[1]"}}, {116, {"countRate[1]"}}}},
        {"a parameter the input's function does not show marks nothing",
         withInputs(3, 0, 5, 0),
         [](PersistentConfig& r) {
             // countRate[1] marked control 116 with C at 2; with C at 5 the same field marks
             // nothing.
             r.activeEdge[0] = 1;
             r.filterTime[1] = 4;
             r.presetValue[2] = 1;
             r.countRate[1] = 1;
         },
         {}},
        {"a code no list offers counts as 0 and shows no panel",
         withInputs(9, 0, 0, 0),
         [](PersistentConfig& r) { r.filterTime[0] = 4; },
         {}},
    };
    for (const MarkCase& c : cases)
        EXPECT_EQ(marksAfter(c.change, c.record), c.marked) << c.what;
}

TEST(DifferingControls, NothingDiffersNothingIsMarked) {
    // Functions are assigned on purpose, so the empty result comes from the lack of differences
    // and not from hidden panels.
    PersistentConfig record = withInputs(1, 3, 2, 0);
    record.outputMode = {1, 0, 4, 0};
    EXPECT_TRUE(differingControls(record, differences(record, record)).empty());
}

}  // namespace
}  // namespace merix::io
