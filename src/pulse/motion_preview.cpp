/*
 * Works out how an output channel would move from its stored profile, as a list of phases with
 * times, speeds and pulses, and leaves the record unchanged. previewMotion picks the calculation
 * by run mode. The two positioning modes share the ramps from rampsOf and the cruise step, while
 * the multi-segment mode walks its table. Helpers add to one MotionPreview in order of travel and
 * end early with an outcome when the motion cannot go on, so phases added before that remain.
 */
#include "pulse/motion_preview.h"

#include <algorithm>
#include <cmath>

#include "config/digit_code.h"

namespace merix::pulse {

namespace {

// Marks the direction in a position word. It has to be masked off before fromBcd, as it is no part
// of the number.
constexpr uint32_t kSignBit = 0x80000000u;
constexpr double kSecondsPerTimeUnit = 0.01;  // times count 10 ms

enum RunMode : int { kAutoRun = 0, kInterruptPositioning = 1, kMultiSegment = 2 };

// The ramps of a positioning profile: from the start speed v0 to the plateau vp and back.
struct Ramps {
    double v0 = 0, vp = 0;
    double up = 0, down = 0;  // seconds; 0 when there is no speed to gain
    double rise() const { return vp - v0; }
    // Mean speed times duration: from 100 to 500 in 2 s takes 600 pulses.
    double upPulses() const { return (v0 + vp) / 2 * up; }
    double downPulses() const { return (v0 + vp) / 2 * down; }
};

Ramps rampsOf(const PulseProfile& p, uint32_t plateauWord) {
    Ramps r;
    r.v0 = fromBcd(p.startSpeed);
    // The plateau is never below the start speed: start 500 with plateau 300 gives vp 500, no rise
    // and both ramp times 0.
    r.vp = std::max<double>(r.v0, fromBcd(plateauWord));
    if (r.rise() > 0) {
        r.up = fromBcd(p.accTime) * kSecondsPerTimeUnit;
        r.down = fromBcd(p.decTime) * kSecondsPerTimeUnit;
    }
    return r;
}

void add(MotionPreview& m, PhaseKind kind, double seconds, double from, double to, double pulses,
         int segment = -1) {
    m.phases.push_back({kind, seconds, from, to, pulses, segment});
    m.totalSeconds += seconds;
}

// Cruise at the plateau for what the ramps leave of `pulses`; stalls at a plateau of 0.
bool cruise(MotionPreview& m, const Ramps& r, double pulses) {
    // Nothing left to travel is no stall, even at speed 0.
    if (pulses <= 0)
        return true;
    if (r.vp <= 0) {
        m.outcome = MotionOutcome::Stalls;
        return false;
    }
    add(m, PhaseKind::Cruise, pulses / r.vp, r.vp, r.vp, pulses);
    return true;
}

void autoRun(MotionPreview& m, const Ramps& r, double travel) {
    if (travel <= 0)
        return;
    // With ramps of 2 s between 100 and 500, both need 1200 pulses; a travel of 2000 leaves 800
    // for the cruise, or 1.6 s.
    if (r.upPulses() + r.downPulses() <= travel) {
        m.peakSpeed = r.vp;
        if (r.up > 0)
            add(m, PhaseKind::Accelerate, r.up, r.v0, r.vp, r.upPulses());
        if (!cruise(m, r, travel - r.upPulses() - r.downPulses()))
            return;
        if (r.down > 0)
            add(m, PhaseKind::Decelerate, r.down, r.vp, r.v0, r.downPulses());
        return;
    }
    // Too short for the plateau: both ramps keep their slopes and meet at the peak v, where
    // (v^2 - v0^2) / 2 * (up + down) / rise = travel.
    m.reachesPlateau = false;
    // With the same ramps and a travel of 400, v is 300 and the share 0.5: 1 s up and 1 s down,
    // 200 pulses each. No divisor is 0 here, because ramps that need more pulses than the travel
    // have a rise and a duration.
    const double v = std::sqrt(r.v0 * r.v0 + 2 * travel * r.rise() / (r.up + r.down));
    const double share = (v - r.v0) / r.rise();
    const double upPulses = (r.v0 + v) / 2 * r.up * share;
    m.peakSpeed = v;
    add(m, PhaseKind::Accelerate, r.up * share, r.v0, v, upPulses);
    // Taking the remainder makes the two phases add up to exactly the travel.
    add(m, PhaseKind::Decelerate, r.down * share, v, r.v0, travel - upPulses);
}

void interruptPositioning(MotionPreview& m, const Ramps& r, double travel) {
    m.peakSpeed = r.vp;
    // Pushed directly and not through add, so totalSeconds leaves out the time up to the
    // interrupt, whose wait has no known length.
    if (r.up > 0)
        m.phases.push_back({PhaseKind::Accelerate, r.up, r.v0, r.vp, r.upPulses(), -1});
    m.phases.push_back({PhaseKind::UntilInterrupt, 0, r.vp, r.vp, 0, -1});
    if (travel <= 0)
        return;
    if (r.downPulses() <= travel) {
        if (!cruise(m, r, travel - r.downPulses()))
            return;
        if (r.down > 0)
            add(m, PhaseKind::Decelerate, r.down, r.vp, r.v0, r.downPulses());
        return;
    }
    // The travel ends on the ramp down: the axis stops from the speed the ramp has reached.
    const double slope = r.rise() / r.down;
    // From 500 down to 100 in 2 s the slope is 200; a travel of 525 ends at speed 200 after 1.5 s.
    // The root stays real because the travel is shorter than the full ramp.
    const double end = std::sqrt(r.vp * r.vp - 2 * slope * travel);
    add(m, PhaseKind::Decelerate, (r.vp - end) / slope, r.vp, end, travel);
}

void multiSegment(MotionPreview& m, const PersistentConfig& c, int ch) {
    const uint16_t segCount = c.pulseMode[ch].segCount;
    // The first segment alone sets the direction, and an unset word does not count as reverse.
    m.reverse = (c.segPosition[ch][0] & kSignBit) != 0 && c.segPosition[ch][0] != EmptyValue;
    // segCount is the index of the last segment, so 7 means eight segments. Larger values are
    // refused before they can index the tables.
    if (segCount > 7) {
        m.outcome = MotionOutcome::SegmentWithoutValue;
        return;
    }
    for (int j = 0; j <= segCount; ++j) {
        const uint32_t speedWord = c.segSpeed[ch][j];
        uint32_t positionWord = c.segPosition[ch][j];
        // Compares the raw words, before the direction bit is removed from the first position.
        if (speedWord == EmptyValue || positionWord == EmptyValue) {
            m.outcome = MotionOutcome::SegmentWithoutValue;
            return;
        }
        if (j == 0)
            positionWord &= ~kSignBit;  // the direction bit
        const double speed = fromBcd(speedWord);
        const double pulses = fromBcd(positionWord);
        if (speed <= 0 && pulses > 0) {
            m.outcome = MotionOutcome::Stalls;
            return;
        }
        // A segment without pulses takes 0 s, which also avoids dividing by a speed of 0.
        add(m, PhaseKind::Segment, pulses > 0 ? pulses / speed : 0, speed, speed, pulses, j);
        m.peakSpeed = std::max(m.peakSpeed, speed);
        m.travel += pulses;
    }
}

}  // namespace

MotionPreview previewMotion(const PersistentConfig& c, int ch) {
    const PulseProfile& p = c.profile[ch];
    MotionPreview m;
    m.runMode = c.pulseMode[ch].runMode;
    const double travel = fromBcd(p.locPosition & ~kSignBit);
    switch (m.runMode) {
        case kAutoRun:
        case kInterruptPositioning: {
            m.travel = travel;
            // A set direction bit with no travel is not shown as reverse.
            m.reverse = (p.locPosition & kSignBit) != 0 && travel > 0;
            // The plateau is maxSpeed in an automatic run and locSpeed in interrupt positioning.
            const Ramps r = rampsOf(p, m.runMode == kAutoRun ? p.maxSpeed : p.locSpeed);
            if (m.runMode == kAutoRun)
                autoRun(m, r, travel);
            else
                interruptPositioning(m, r, travel);
            break;
        }
        case kMultiSegment:
            multiSegment(m, c, ch);
            break;
        default:
            m.outcome = MotionOutcome::NotPositioning;
            break;
    }
    return m;
}

}  // namespace merix::pulse
