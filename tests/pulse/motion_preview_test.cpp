/*
 * Checks the phases, times, speeds and pulse counts that previewMotion works out from a stored
 * pulse configuration. Two builders turn decimal values into digit-coded records, one for ramp
 * profiles and one for segment lists, and each test passes such a record with a channel index.
 * expectPhases compares the resulting phases one by one, while totals, direction and outcome are
 * checked in the tests. Inputs are chosen so that the expected figures can be worked out by hand.
 */
#include "pulse/motion_preview.h"

#include <gtest/gtest.h>

#include "config/digit_code.h"

namespace merix::pulse {
namespace {

// A channel-1 profile; speeds, times and travel given in decimal and stored digit-coded.
PersistentConfig profile(uint16_t runMode, uint32_t start, uint32_t max, uint32_t loc, uint32_t acc,
                         uint32_t dec, uint32_t travel, bool negative = false) {
    PersistentConfig c;
    c.pulseMode[0].runMode = runMode;
    // The stored order is not the parameter order: `loc` comes after both ramp times. The
    // direction is the top bit, set after coding so that the digits of the travel stay as they
    // are.
    c.profile[0] = {toBcd(start),
                    0,
                    toBcd(max),
                    toBcd(acc),
                    toBcd(dec),
                    toBcd(loc),
                    toBcd(travel) | (negative ? 0x80000000u : 0)};
    return c;
}

// Tests fill this by position, so the order of the members matters: duration, start speed, end
// speed, pulses.
struct Phase {
    PhaseKind kind;
    double seconds, from, to, pulses;
};

void expectPhases(const MotionPreview& m, const std::vector<Phase>& expected) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(m.phases.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MotionPhase& p = m.phases[i];
        EXPECT_EQ(p.kind, expected[i].kind) << i;
        EXPECT_NEAR(p.seconds, expected[i].seconds, 1e-9) << i;
        EXPECT_NEAR(p.startSpeed, expected[i].from, 1e-9) << i;
        EXPECT_NEAR(p.endSpeed, expected[i].to, 1e-9) << i;
        EXPECT_NEAR(p.pulses, expected[i].pulses, 1e-9) << i;
    }
}

using K = PhaseKind;

TEST(MotionPreview, AutoRunTrapezoid) {
    // Start values: 40 -> 50000 pps in 5 s, back in 2 s; ramps cover 125100 + 50040 pulses.
    const MotionPreview m = previewMotion(profile(0, 40, 50000, 50000, 500, 200, 1000000), 0);
    EXPECT_EQ(m.outcome, MotionOutcome::Determined);
    expectPhases(m, {{K::Accelerate, 5, 40, 50000, 125100},
                     {K::Cruise, 824860.0 / 50000, 50000, 50000, 824860},
                     {K::Decelerate, 2, 50000, 40, 50040}});
    EXPECT_NEAR(m.totalSeconds, 7 + 16.4972, 1e-9);
    EXPECT_DOUBLE_EQ(m.peakSpeed, 50000);
    EXPECT_DOUBLE_EQ(m.travel, 1000000);
    EXPECT_TRUE(m.reachesPlateau);
    EXPECT_FALSE(m.reverse);
}

TEST(MotionPreview, AutoRunTriangleWhenTheTravelIsShort) {
    // 100 -> 2100 pps at 2000 pps/s each way would need 2200 pulses; 600 meet at 1100 pps.
    const MotionPreview m = previewMotion(profile(0, 100, 2100, 9, 100, 100, 600, true), 0);
    // Half of the 600 pulses go to each ramp: v * v = 100 * 100 + 2 * 2000 * 300 = 1210000, so v =
    // 1100.
    expectPhases(m, {{K::Accelerate, 0.5, 100, 1100, 300}, {K::Decelerate, 0.5, 1100, 100, 300}});
    EXPECT_FALSE(m.reachesPlateau);
    EXPECT_NEAR(m.peakSpeed, 1100, 1e-9);
    EXPECT_NEAR(m.totalSeconds, 1, 1e-9);
    EXPECT_TRUE(m.reverse);
}

TEST(MotionPreview, AutoRunEdgeCases) {
    // A highest speed below the start speed: the motion runs at the start speed, no ramps.
    MotionPreview m = previewMotion(profile(0, 40, 30, 0, 500, 200, 400), 0);
    expectPhases(m, {{K::Cruise, 10, 40, 40, 400}});
    // No travel, no motion.
    m = previewMotion(profile(0, 40, 50000, 0, 500, 200, 0), 0);
    EXPECT_TRUE(m.phases.empty());
    EXPECT_EQ(m.totalSeconds, 0);
    // Instant ramps.
    m = previewMotion(profile(0, 40, 1000, 0, 0, 0, 500), 0);
    // Ramps of no duration leave no phases of their own: 500 pulses at 1000 pps take 0.5 s.
    expectPhases(m, {{K::Cruise, 0.5, 1000, 1000, 500}});
    // Speed 0 everywhere with pulses to go: it never arrives.
    m = previewMotion(profile(0, 0, 0, 0, 10, 10, 5), 0);
    EXPECT_EQ(m.outcome, MotionOutcome::Stalls);
}

TEST(MotionPreview, InterruptPositioningCountsFromTheInterrupt) {
    // 100 -> positioning speed 1100 in 1 s; after the interrupt 1000 pulses, 300 of them on the
    // 0.5 s ramp down.
    MotionPreview m = previewMotion(profile(1, 100, 50000, 1100, 100, 50, 1000), 0);
    // The first ramp covers (100 + 1100) / 2 * 1 = 600 pulses, which do not count towards the
    // travel. The wait has no known length and is entered as 0.
    expectPhases(m, {{K::Accelerate, 1, 100, 1100, 600},
                     {K::UntilInterrupt, 0, 1100, 1100, 0},
                     {K::Cruise, 700.0 / 1100, 1100, 1100, 700},
                     {K::Decelerate, 0.5, 1100, 100, 300}});
    // Time runs from the interrupt, so the 1 s of acceleration is left out. The peak is the
    // positioning speed, not the 50000 given as highest speed.
    EXPECT_NEAR(m.totalSeconds, 0.5 + 700.0 / 1100, 1e-9);
    EXPECT_DOUBLE_EQ(m.travel, 1000);
    EXPECT_DOUBLE_EQ(m.peakSpeed, 1100);

    // 100 pulses end on the ramp (2000 pps/s): at 900 pps after 0.1 s.
    m = previewMotion(profile(1, 100, 50000, 1100, 100, 50, 100), 0);
    ASSERT_EQ(m.phases.size(), 3u);
    // Wraps the third phase alone, so that the helper can check it. 1100 * 0.1 - 2000 * 0.1 * 0.1
    // / 2 = 100 pulses.
    expectPhases(MotionPreview{1, {}, {m.phases[2]}}, {{K::Decelerate, 0.1, 1100, 900, 100}});
    EXPECT_NEAR(m.totalSeconds, 0.1, 1e-9);
}

PersistentConfig segments(std::vector<std::pair<uint32_t, uint32_t>> speedAndPosition) {
    PersistentConfig c;
    c.pulseMode[0].runMode = 2;
    // Stores the index of the last segment, so three pairs give 2. The list needs at least one
    // pair, as an empty one would wrap to 65535, and at most the eight that the loops allow for.
    c.pulseMode[0].segCount = static_cast<uint16_t>(speedAndPosition.size() - 1);
    for (std::size_t j = 0; j < speedAndPosition.size(); ++j) {
        c.segSpeed[0][j] = toBcd(speedAndPosition[j].first);
        c.segPosition[0][j] = toBcd(speedAndPosition[j].second);
    }
    for (std::size_t j = speedAndPosition.size(); j < 8; ++j)
        c.segSpeed[0][j] = c.segPosition[0][j] = EmptyValue;
    return c;
}

TEST(MotionPreview, MultiSegmentTimesFromSpeedAndPosition) {
    PersistentConfig c = segments({{1000, 500}, {2000, 3000}, {500, 0}});
    // The flag sits on the first segment's position. It must turn up in `reverse` and not in the
    // pulses, which still add up to 500 + 3000.
    c.segPosition[0][0] |= 0x80000000u;  // "反向"
    const MotionPreview m = previewMotion(c, 0);
    expectPhases(m, {{K::Segment, 0.5, 1000, 1000, 500},
                     {K::Segment, 1.5, 2000, 2000, 3000},
                     {K::Segment, 0, 500, 500, 0}});
    // Segment numbers in the phases start at 0.
    EXPECT_EQ(m.phases[1].segment, 1);
    EXPECT_NEAR(m.totalSeconds, 2, 1e-9);
    EXPECT_DOUBLE_EQ(m.peakSpeed, 2000);
    EXPECT_DOUBLE_EQ(m.travel, 3500);
    EXPECT_TRUE(m.reverse);
}

TEST(MotionPreview, WhatTheValuesDoNotDetermine) {
    // Speed 0 stalls only with pulses to go.
    EXPECT_EQ(previewMotion(segments({{1000, 500}, {0, 10}}), 0).outcome, MotionOutcome::Stalls);
    PersistentConfig c = segments({{1000, 500}, {2000, 3000}});
    c.segSpeed[0][1] = EmptyValue;
    EXPECT_EQ(previewMotion(c, 0).outcome, MotionOutcome::SegmentWithoutValue);
    c.pulseMode[0].segCount = 0xFFFF;
    EXPECT_EQ(previewMotion(c, 0).outcome, MotionOutcome::SegmentWithoutValue);
    EXPECT_EQ(previewMotion(profile(3, 40, 50000, 0, 1, 1, 10), 0).outcome,
              MotionOutcome::NotPositioning);
    // Channel 0 still has run mode 2, so this result shows that the channel index picks its own
    // mode.
    c.pulseMode[1].runMode = 7;
    EXPECT_EQ(previewMotion(c, 1).outcome, MotionOutcome::NotPositioning);
}

}  // namespace
}  // namespace merix::pulse
