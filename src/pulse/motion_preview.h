// The motion a pulse channel's values describe, computed from the record alone: speed over time
// for the positioning run modes, each segment's time for the multi-segment mode. It says only
// what the values determine: ramps are linear, the module's own timing is not modelled.
//
// Positioning (run modes 0 and 1): the motion starts at the start speed, ramps linearly to the
// plateau speed in the acceleration time, and ramps back to the start speed in the
// deceleration time, from where it stops at once. The plateau is the highest speed in run mode
// 0 ("自动运行") and the positioning speed in run mode 1, never below the start speed. The
// travel is the magnitude of the positioning target (counted from position 0 when the data mode
// is absolute). When the travel is too short to reach the plateau, the ramps keep their slopes
// and meet at a lower peak (a triangle). In run mode 1 the travel counts from the external
// interrupt: the axis ramps up, runs at the plateau until the interrupt, then travels the
// amount and stops; times and travel count from the interrupt.
//
// Multi-segment (run mode 2): segment j runs its position's pulses at its speed, so its time is
// position / speed; the segments follow each other without ramps.
#pragma once

#include <cstdint>
#include <vector>

#include "config/module_config.h"

namespace merix::pulse {

enum class PhaseKind : uint8_t {
    Accelerate,
    UntilInterrupt,  // run mode 1: at the plateau until the external interrupt, for as long as it
                     // takes
    Cruise,
    Decelerate,
    Segment,  // run mode 2
};

struct MotionPhase {
    PhaseKind kind = PhaseKind::Cruise;
    double seconds = 0;
    double startSpeed = 0, endSpeed = 0;  // pulses per second
    double pulses = 0;
    int segment = -1;  // Segment phases: 0 for segment 1
    bool operator==(const MotionPhase&) const = default;
};

enum class MotionOutcome : uint8_t {
    Determined,
    Stalls,               // a speed of 0 where pulses remain to travel: the motion never ends
    SegmentWithoutValue,  // a used segment holds no value (EmptyValue), or the count has none
    NotPositioning,       // speed control or an unknown run mode: the PLC program sets the speeds
};

struct MotionPreview {
    int runMode = 0;
    MotionOutcome outcome = MotionOutcome::Determined;
    std::vector<MotionPhase> phases;
    double totalSeconds = 0;     // run mode 1: from the interrupt
    double peakSpeed = 0;        // pulses per second
    double travel = 0;           // pulses; run mode 1: from the interrupt
    bool reachesPlateau = true;  // false when the travel is too short (a triangle)
    bool reverse = false;        // negative target, or "反向" in the multi-segment mode
};

MotionPreview previewMotion(const PersistentConfig& config, int channel);

}  // namespace merix::pulse
