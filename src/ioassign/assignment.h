// What a pick in one of the eight function lists does to the record, and the initialisation of
// the lists when the I/O dialog opens. The dialog calls these and then renders what they report:
// the panels to rebuild (panelRows), the lists to show again (listView) and the editor to open.
#pragma once

#include <array>

#include "config/module_config.h"
#include "ioassign/mode_lists.h"

namespace merix::io {

// The editor a pick opens, modally, before the pick's handler returns.
enum class Editor : uint8_t { None, PulseProfile, Pwm };

struct PickEffects {
    // Inputs whose panel is shown again for the input's (new) code, from the record.
    std::array<bool, 4> panelRebuilt{};
    // Lists whose items, selection or enabled state may have changed: show them from listView.
    std::array<bool, 8> listRefreshed{};
    // The editor to open; its channel flag (pulseChanEnabled or pwmChanEnabled) is already set.
    Editor open = Editor::None;
    int channel = -1;  // 0 for OUT0, 1 for OUT2

    bool rebuilds(int input) const { return panelRebuilt[input]; }
    bool refreshes(ModeList list) const { return listRefreshed[static_cast<int>(list)]; }
    bool operator==(const PickEffects&) const = default;
};

// The user picked `position` of `list` (also a re-pick of the selected item, which reopens the
// pulse or PWM editor). The code of that position in the layout in force is stored and the
// partner rules applied. A position the layout does not have, or a pick in a greyed list,
// changes nothing.
PickEffects pick(ModuleConfig& config, ModeList list, int position);

// When the dialog opens: applies the partner rules to the record as it stands (OUT1 and OUT3
// beside a pulse or PWM channel and B and D beside a quadrature counter become 0) and asks for
// every list and every panel. Codes the lists never offer stay in the record and show as item 0.
PickEffects initAssignment(ModuleConfig& config);

}  // namespace merix::io
