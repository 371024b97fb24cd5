// Which controls of the I/O dialog show a field that differs from the PLC's copy: the same field
// differences the main window lists (differences(record, transferredCopy)), placed on the control
// where the user sees or edits the field.
#pragma once

#include <string>
#include <vector>

#include "config/config_fields.h"
#include "config/module_config.h"

namespace merix::io {

struct DifferingControl {
    int controlId = 0;
    std::vector<std::string> fields;  // the differing fields' names, in declaration order
    bool operator==(const DifferingControl&) const = default;
};

// Function codes mark their list; a pulse channel's profile, run mode and segments and a PWM
// channel's timing mark the list of the output they are edited from (OUT0 for channel 1, OUT2
// for channel 2); an input parameter marks its panel control while the input's function shows
// it (a field no control shows marks nothing). In order of control id.
std::vector<DifferingControl> differingControls(const PersistentConfig& config,
                                                const std::vector<FieldDifference>& differences);

}  // namespace merix::io
