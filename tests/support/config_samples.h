// Configurations shared by tests and benchmarks: the start record and a full configuration.
#pragma once

#include "config/module_config.h"

namespace merix::samples {

// The start values, with this program's version so that binary files load.
inline ModuleConfig startRecord() {
    ModuleConfig c;
    c.appVersion = kProgramVersion;
    return c;
}

// A record as a commissioning engineer leaves it: every input counts, channel 1 runs an
// eight-segment table, channel 2 is a PWM output. Every field the binary file carries for these
// function codes differs from its start value; the others keep their start values.
inline ModuleConfig fullConfiguration() {
    ModuleConfig c;
    c.appVersion = kProgramVersion;
    c.slotBase = {768, 1800, 3839, 4096};
    c.inputMode = {1, 1, 2, 1};
    c.outputMode = {1, 2, 4, 3};
    c.profile[0] = {0x1500, 0x20, 0x45000, 0x250, 0x120, 0x30000, 0x80000120};
    c.pulseMode[0] = {2, 1, 1, 7};
    c.activeEdge = {2, 1, 0, 2};
    c.countRate = {0, 1};
    c.filterTime = {10, 5, 99, 1};
    c.countMode = {1, 0, 1, 1};
    c.matchHoldTime = {250, 0, 9999, 1};
    c.presetValue = {0x1234, 0x80000007, 0x8388607, 0x1};
    c.pwmTimeBase = {0, 1};
    c.pwmWidth = {0, 1000};
    c.pwmPeriod = {100, 65535};
    for (uint32_t j = 0; j < 8; ++j) {
        c.segSpeed[0][j] = 0x1000 * (j + 1) + 0x50;
        c.segPosition[0][j] = 0x100000 + j * 0x1111;
    }
    c.segPosition[0][0] |= 0x80000000u;  // segment 1 runs in reverse
    return c;
}

}  // namespace merix::samples
