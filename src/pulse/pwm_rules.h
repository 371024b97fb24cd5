// The rules of the PWM dialog: which channel it edits, its two members `width` and `period` and
// the time base, the exchange between the two fields' texts and the members, the leave checks,
// the time-base change, and what "确定" commits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/module_config.h"

namespace merix::pulse {

// The channel the dialog edits: 0 while pwmChanEnabled[0] is set, else 1 while [1] is set.
std::optional<int> editedPwmChannel(const ModuleConfig& config);
// When the dialog window goes: both flags are cleared.
void clearPwmChannelFlags(ModuleConfig& config);

// Time-base items in order ("200 ns", "51.2 μs"); the position is the stored pwmTimeBase.
std::span<const int> timeBaseItems();
inline constexpr int kTimeBase200ns = 0;
inline constexpr int kTimeBase51us = 1;

// A message box to show: the message `messageId`.
struct Notice {
    int messageId = 0;
    bool operator==(const Notice&) const = default;
};

// The dialog's members. timeBase is the list selection, -1 for none.
struct PwmForm {
    int timeBase = -1;
    int32_t width = 0;
    int32_t period = 0;
    bool operator==(const PwmForm&) const = default;
};

// At opening: the members from the edited channel's record; a stored time base other than 0
// or 1 gives no selection.
PwmForm openingPwmForm(const PersistentConfig& config, int channel);

// The toolkit's integer conversion of a field's text: blanks around an optional sign and
// digits, nothing else; an empty or unreadable text gives none. A number beyond 32 bits
// saturates, so it stays out of every range instead of wrapping into one.
std::optional<int32_t> toolkitInteger(std::string_view text);

// What a step leaves: the messages in the order shown, then the fields show the members again.
struct PwmStep {
    std::vector<Notice> notices;
    std::string widthText, periodText;
    bool operator==(const PwmStep&) const = default;
};
// The fields' texts for the members.
PwmStep showMembers(const PwmForm& form);

// Reads both fields into the members, the width first; the first text that is not an integer
// shows the toolkit's message (kEnterAnInteger), that member and the ones after it keep their
// values, and the read fails.
bool readFields(PwmForm& form, std::string_view widthText, std::string_view periodText,
                std::vector<Notice>& notices);

// Leaving the width field: read, then a width outside 0..65535 shows 1137 and becomes 0.
PwmStep leaveWidth(PwmForm& form, std::string_view widthText, std::string_view periodText);
// Leaving the period field: read, then the period is checked against the selected time base
// (2..65535 for 51.2 μs with 1135 and reset 2; 100..65535 for 200 ns with 1136 and reset 100;
// no check without a selection).
PwmStep leavePeriod(PwmForm& form, std::string_view widthText, std::string_view periodText);
// The time base changed: without reading the fields or a message, a period outside the new time
// base's range becomes its least (2 or 100).
PwmStep timeBaseChanged(PwmForm& form, int timeBase);

enum class PwmClose : uint8_t {
    Committed,      // "确定" stored the members and closes
    WithoutCommit,  // closes, the record untouched
    StaysOpen,      // a field could not be read
};

// "确定": with neither channel flag set it closes without reading or storing. Otherwise it reads
// the fields and checks both members as leaving their fields would; when a field cannot be read
// or a check resets a member, it stays open (the dialog shows the members again) and stores
// nothing. Else it stores time base (no selection 0xFF), period and width. So only values that
// passed their checks are committed, also from a field that still has the focus.
PwmClose confirmPwm(ModuleConfig& config, PwmForm& form, std::string_view widthText,
                    std::string_view periodText, std::vector<Notice>& notices);
// Enter: reads the fields and closes without committing, or stays open when reading fails.
PwmClose enterInPwm(PwmForm& form, std::string_view widthText, std::string_view periodText,
                    std::vector<Notice>& notices);

}  // namespace merix::pulse
