// The rules of the pulse profile dialog: which channel it edits, its lists, what each run mode
// shows, the segment-count rules, the leave checks of the profile fields, the change checks of
// the segment fields, and what "确定" commits. Field texts go in and out as the digit edits
// hold them; the dialog shows the messages and texts these functions return.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/module_config.h"
#include "ui/colour.h"

namespace merix::pulse {

// The channel the dialog edits: 0 while pulseChanEnabled[0] is set, else 1 while [1] is set.
std::optional<int> editedChannel(const ModuleConfig& config);
// When the dialog window goes, however it was closed: both channel flags are cleared.
void clearChannelFlags(ModuleConfig& config);

// The channel line (label 1166): message 1129 or 1130 in kChannelLabelColour; without a channel
// it keeps its template text.
int channelCaptionMessage(int channel);
inline constexpr Colour kChannelLabelColour = Colour::rgb(8, 100, 181);

// The five lists, filled in this order at every opening (never sorted: an item's position is
// the stored value, the segment count's position the count minus one).
enum class PulseList : uint8_t { RunMode, DataMode, LocMode, SegCount, Direction };
std::span<const int> listItems(PulseList list);  // message ids
int listControlId(PulseList list);               // 1074, 1078, 1079, 1077, 1179

// The profile fields and their controls.
enum class ProfileField : uint8_t {
    StartSpeed,   // 1081
    LocSpeed,     // 1091
    AccTime,      // 1083
    DecTime,      // 1082
    MinSpeed,     // 1087
    MaxSpeed,     // 1086
    LocPosition,  // 1084, the signed edit
};
inline constexpr int kProfileFields = 7;
int profileControlId(ProfileField field);
std::optional<ProfileField> profileFieldOfControl(int controlId);

// The segment fields: speeds 1117..1124 and positions 1125, 1130, 1128, 1129, 1126, 1131, 1132,
// 1133 for segments 1 to 8.
inline constexpr int kSegments = 8;
enum class SegmentKind : uint8_t { Speed, Position };
int segmentControlId(SegmentKind kind, int segment);
struct SegmentField {
    SegmentKind kind = SegmentKind::Speed;
    int segment = 0;
    bool operator==(const SegmentField&) const = default;
};
std::optional<SegmentField> segmentFieldOfControl(int controlId);

// Everything the dialog's fields and lists hold; list selections are -1 for none.
struct PulseForm {
    int runMode = -1, dataMode = -1, locMode = -1, segCount = -1, direction = -1;
    std::array<std::string, kProfileFields> profile;  // by ProfileField
    std::array<std::string, kSegments> segSpeed, segPosition;

    std::string& text(ProfileField field) { return profile[static_cast<int>(field)]; }
    const std::string& text(ProfileField field) const { return profile[static_cast<int>(field)]; }
    bool operator==(const PulseForm&) const = default;
};

// What the dialog shows when it opens, before the segment count is applied: the selections
// (a stored value with no item gives none), the profile texts and all eight segments of the
// channel. Setting the segment texts runs their change checks (checkSegmentText).
PulseForm openingForm(const PersistentConfig& config, int channel);

// What a run mode shows (at opening and on every change of the run-mode list); none for no
// selection or an unknown mode, which changes nothing.
struct RunModeView {
    bool segmentArea = false;  // the segment table with its captions and grid
    bool profileArea = false;  // the profile fields with their captions and units
    bool dataModeEnabled = false;
    bool directionEnabled = false;
    bool segCountEnabled = false;
    bool positionTargetShown = false;  // field 1084 and its caption 1159
    int picture = 0;                   // bitmap resource of picture 1076
    bool operator==(const RunModeView&) const = default;
};
std::optional<RunModeView> runModeView(int runMode);

// Applying the segment count (selection `segCountIndex`, at opening and on every change): the
// first n = index + 1 segments are enabled (segment 1 keeps its state) and keep the texts they
// show in `shown` (what was typed stays); a segment that showed "---" shows the record's value
// again. The others show "---" and are disabled. None for no selection.
struct SegmentFieldUpdate {
    std::string speedText, positionText;
    std::optional<bool> enabled;  // none: left as it is (segment 1)
    bool operator==(const SegmentFieldUpdate&) const = default;
};
std::optional<std::array<SegmentFieldUpdate, kSegments>> segmentCountUpdate(
    const PersistentConfig& config, int channel, int segCountIndex, const PulseForm& shown);

// Text of an unused segment and of an empty digit edit value ("---" reads as EmptyValue).
inline constexpr std::string_view kUnusedSegmentText = "---";

// The outcome of a leave or change check: the text an empty field first gets, the message to
// show (0 for none) and the text the field is reset to after it.
struct FieldCheck {
    std::optional<std::string> emptyReplacement;
    int messageId = 0;
    std::optional<std::string> resetText;
    bool operator==(const FieldCheck&) const = default;
};

// The range of a checked field: an empty text first becomes `emptyText`; a number outside
// low..high shows the message, after which the field shows `resetText`.
struct RangeCheck {
    std::string_view emptyText;
    int32_t low, high;
    int messageId;
    std::string_view resetText;
};
// The leave check's range of a profile field; none for the positioning target.
const RangeCheck* leaveRange(ProfileField field);
// The change check's range of a segment field.
const RangeCheck& segmentRange(SegmentKind kind);

// Leave check of a profile field (loss of focus, and Enter or Esc in the field). The number is
// checked as typed, saturating, so a number beyond the edit's 23 bits is out of range rather
// than wrapped into it; "---" is always out of range. The positioning target has no check.
FieldCheck leaveCheck(ProfileField field, std::string_view text);

// Change check of a segment field, on every text change including those the dialog makes
// itself (opening, segment count): empty text becomes "0"; the leading number (saturating,
// "---" reads as 0) outside 0..50000 (speed) or 0..8388607 (position) shows its message and
// resets the text to "0".
FieldCheck checkSegmentText(SegmentKind kind, std::string_view text);

// "确定": stores the form into the edited channel's record and returns true; with neither
// channel flag set it stores nothing and returns false (the dialog closes either way). No range
// check runs here. `positionMessage` receives the id of the signed edit's message, if reading the
// positioning target shows one.
bool commitPulse(ModuleConfig& config, const PulseForm& form,
                 std::optional<int>* positionMessage = nullptr);

}  // namespace merix::pulse
