/*
 * Places each field difference on the dialog control that shows the field. A field's name, such as
 * "countRate[1]", is split into its prefix and first index; the prefix selects the kind of control
 * and the index the input, output or channel. Input parameters go through panelRows, so the result
 * depends on the functions now set in the record. Differences that land on the same control are
 * gathered into one entry.
 */
#include "ioassign/differing_controls.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "ioassign/input_panels.h"
#include "ioassign/mode_lists.h"

namespace merix::io {

namespace {

// "segSpeed[1][4]" -> 1: the first index of a field name.
std::optional<int> firstIndex(std::string_view name) {
    const auto open = name.find('[');
    // Accepts a single digit directly followed by a bracket: "x[12]" fails because '2' stands
    // where ']' must be. The size test keeps name[open + 2] inside the string.
    if (open == std::string_view::npos || open + 2 >= name.size() || name[open + 2] != ']')
        return std::nullopt;
    const char digit = name[open + 1];
    if (digit < '0' || digit > '3')
        return std::nullopt;
    return digit - '0';
}

// substr shortens the count for a name shorter than the prefix, so such a name simply compares
// unequal.
bool startsWith(std::string_view name, std::string_view prefix) {
    return name.substr(0, prefix.size()) == prefix;
}

// The panel row of input `input` that shows `field`, none while its function does not.
std::optional<int> panelControl(const PersistentConfig& config, int input, PanelField field) {
    for (const PanelRowView& row : panelRows(config, input))
        if (row.stores == field)
            return row.value.id;
    return std::nullopt;
}

// Returns no id for a name without a usable index, for a prefix not listed, and for a panel field
// the input's function does not show. Example: "segSpeed[1][4]" has index 1, a channel, and lands
// on the list of output 2, OUT2.
std::optional<int> controlShowing(const PersistentConfig& config, std::string_view name) {
    const std::optional<int> index = firstIndex(name);
    if (!index)
        return std::nullopt;
    const int k = *index;
    // The prefixes include the bracket, so that a longer field name with the same beginning does
    // not match.
    if (startsWith(name, "inputMode["))
        return listControlId(inputList(k));
    if (startsWith(name, "outputMode["))
        return listControlId(outputList(k));
    // Channel settings: edited in the pulse profile and PWM editors opened from OUT0 and OUT2.
    for (std::string_view channelField : {"profile[", "pulseMode[", "segSpeed[", "segPosition[",
                                          "pwmTimeBase[", "pwmWidth[", "pwmPeriod["})
        if (startsWith(name, channelField))
            return k < 2 ? std::optional(listControlId(outputList(2 * k))) : std::nullopt;
    if (startsWith(name, "activeEdge["))
        return panelControl(config, k, PanelField::ActiveEdge);
    if (startsWith(name, "countRate[")) {
        // The multiplier of pair 0 shows on input A, that of pair 1 on input C.
        return k < 2 ? panelControl(config, 2 * k, PanelField::CountRate) : std::nullopt;
    }
    if (startsWith(name, "filterTime["))
        return panelControl(config, k, PanelField::FilterTime);
    if (startsWith(name, "countMode["))
        return panelControl(config, k, PanelField::CountMode);
    if (startsWith(name, "matchHoldTime["))
        return panelControl(config, k, PanelField::MatchHoldTime);
    if (startsWith(name, "presetValue["))
        return panelControl(config, k, PanelField::PresetValue);
    return std::nullopt;
}

}  // namespace

std::vector<DifferingControl> differingControls(const PersistentConfig& config,
                                                const std::vector<FieldDifference>& differences) {
    // The map sorts by control id, which gives the promised order of the result; within a control
    // the names keep the order of the incoming differences.
    std::map<int, std::vector<std::string>> byControl;
    for (const FieldDifference& difference : differences)
        if (const std::optional<int> id = controlShowing(config, difference.name))
            byControl[*id].push_back(difference.name);
    std::vector<DifferingControl> result;
    for (auto& [id, fields] : byControl)
        result.push_back({id, std::move(fields)});
    return result;
}

}  // namespace merix::io
