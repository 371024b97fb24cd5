/*
 * Holds the pulse dialog's rules as functions over the record and a PulseForm, without touching a
 * widget. openingForm turns one channel's stored values into list rows and field texts, the checks
 * and segmentCountUpdate decide what the fields show during editing, and commitPulse writes the
 * form back. commitPulse takes its channel from the record's flags, so one must be set before the
 * call; it does not clear them. Tables indexed by enum value link fields to control ids and
 * ranges, so their order must follow the enums.
 */
#include "pulse/pulse_rules.h"

#include <algorithm>

#include "config/digit_code.h"
#include "config/edit_values.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::pulse {

namespace {

namespace ids = control::pulse;

// List items, in list order.
constexpr int kRunModes[] = {msg::kRunAuto, msg::kRunInterruptPositioning, msg::kRunMultiSegment,
                             msg::kRunSpeedControl};
// Row numbers go into the record as they are, so inserting or reordering entries changes what
// stored values mean. The rows of kRunModes must also match the cases in runModeView.
constexpr int kDataModes[] = {msg::kDataAbsolute, msg::kDataRelative};
constexpr int kLocModes[] = {msg::kLocCwCcw, msg::kLocPulseDirection};
constexpr int kSegmentCounts[] = {msg::kSegments1, msg::kSegments2, msg::kSegments3,
                                  msg::kSegments4, msg::kSegments5, msg::kSegments6,
                                  msg::kSegments7, msg::kSegments8};
constexpr int kDirections[] = {msg::kForward, msg::kReverse};

// In the order of PulseList and ProfileField.
constexpr std::array<int, 5> kListControlIds{ids::kRunMode, ids::kDataMode, ids::kLocMode,
                                             ids::kSegCount, ids::kDirection};
constexpr std::array<int, kProfileFields> kProfileControlIds{
    ids::kStartSpeed, ids::kLocSpeed, ids::kAccTime,    ids::kDecTime,
    ids::kMinSpeed,   ids::kMaxSpeed, ids::kLocPosition};

constexpr int kMultiSegmentMode = 2;
// Direction shares a word with the first segment's position. The bit lies far above 8388607, the
// highest position the range check accepts, so the two do not overlap.
constexpr uint32_t kReverseBit = 0x80000000u;

// By ProfileField, the positioning target (which has none) left out.
constexpr std::array<RangeCheck, kProfileFields - 1> kLeaveChecks{{
    {"40", 1, 2000, msg::kStartSpeedRange, "40"},
    {"0", 0, 50000, msg::kLocSpeedRange, "0"},
    {"0", 0, 6550, msg::kAccTimeRange, "0"},
    {"0", 0, 6550, msg::kDecTimeRange, "0"},
    {"0", 1, 2000, msg::kMinSpeedRange, "1"},
    {"40", 1, 50000, msg::kMaxSpeedRange, "40"},
}};

constexpr RangeCheck kSegmentSpeedRange{"0", 0, 50000, msg::kSegmentSpeedRange, "0"};
constexpr RangeCheck kSegmentPositionRange{"0", 0, 8388607, msg::kSegmentPositionRange, "0"};

// A stored number beyond the list gives -1, no row selected. With storedSelection this makes a
// round trip: -1 is stored as 0xFFFF, which is past the end of each list and comes back as -1.
int selectionOf(uint32_t stored, std::size_t items) {
    return stored < items ? static_cast<int>(stored) : -1;
}

// Looks at the first three characters, so a text that goes on after the mark counts as the mark
// too.
bool startsWithEmptyMark(std::string_view text) {
    return text.substr(0, 3) == kUnusedSegmentText;
}

uint16_t storedSelection(int index) {
    return index < 0 ? uint16_t{0xFFFF} : static_cast<uint16_t>(index);
}

}  // namespace

// The first channel wins when both flags are set; any value but zero counts as set.
std::optional<int> editedChannel(const ModuleConfig& config) {
    if (config.pulseChanEnabled[0] != 0)
        return 0;
    if (config.pulseChanEnabled[1] != 0)
        return 1;
    return std::nullopt;
}

void clearChannelFlags(ModuleConfig& config) {
    config.pulseChanEnabled = {0, 0};
}

int channelCaptionMessage(int channel) {
    return channel == 0 ? msg::kPulseChannel1Caption : msg::kPulseChannel2Caption;
}

// The spans refer to constants that last for the whole run, so a caller may keep them.
std::span<const int> listItems(PulseList list) {
    switch (list) {
        case PulseList::RunMode:
            return kRunModes;
        case PulseList::DataMode:
            return kDataModes;
        case PulseList::LocMode:
            return kLocModes;
        case PulseList::SegCount:
            return kSegmentCounts;
        case PulseList::Direction:
            return kDirections;
    }
    return {};
}

// The cast indexes the table without a range check, so the argument must be a real enumerator.
int listControlId(PulseList list) {
    return kListControlIds[static_cast<int>(list)];
}

int profileControlId(ProfileField field) {
    return kProfileControlIds[static_cast<int>(field)];
}

// The reverse of profileControlId: the place in the table is the enum value. The dialog relies on
// the empty result to tell that the focus is outside the profile fields.
std::optional<ProfileField> profileFieldOfControl(int controlId) {
    const auto it = std::find(kProfileControlIds.begin(), kProfileControlIds.end(), controlId);
    if (it == kProfileControlIds.end())
        return std::nullopt;
    return static_cast<ProfileField>(it - kProfileControlIds.begin());
}

int segmentControlId(SegmentKind kind, int segment) {
    return (kind == SegmentKind::Speed ? ids::kSegmentSpeeds : ids::kSegmentPositions)[segment];
}

// Searches through segmentControlId instead of a table of its own, so the two directions cannot
// disagree.
std::optional<SegmentField> segmentFieldOfControl(int controlId) {
    for (SegmentKind kind : {SegmentKind::Speed, SegmentKind::Position}) {
        for (int j = 0; j < kSegments; ++j) {
            if (segmentControlId(kind, j) == controlId)
                return SegmentField{kind, j};
        }
    }
    return std::nullopt;
}

PulseForm openingForm(const PersistentConfig& config, int ch) {
    const PulseProfile& p = config.profile[ch];
    const PulseModeSet& m = config.pulseMode[ch];
    PulseForm form;
    // Row 1 of kDirections is reverse, which matches the test for 1 in commitPulse.
    form.direction = (config.segPosition[ch][0] & kReverseBit) != 0 ? 1 : 0;
    form.runMode = selectionOf(m.runMode, std::size(kRunModes));
    form.dataMode = selectionOf(m.dataMode, std::size(kDataModes));
    form.locMode = selectionOf(m.locMode, std::size(kLocModes));
    form.segCount = selectionOf(m.segCount, std::size(kSegmentCounts));
    form.text(ProfileField::StartSpeed) = digit_edit::setValue(p.startSpeed);
    form.text(ProfileField::MinSpeed) = digit_edit::setValue(p.minSpeed);
    form.text(ProfileField::MaxSpeed) = digit_edit::setValue(p.maxSpeed);
    form.text(ProfileField::AccTime) = digit_edit::setValue(p.accTime);
    form.text(ProfileField::DecTime) = digit_edit::setValue(p.decTime);
    form.text(ProfileField::LocSpeed) = digit_edit::setValue(p.locSpeed);
    form.text(ProfileField::LocPosition) = signed_digit_edit::setValue(p.locPosition);
    for (int j = 0; j < kSegments; ++j) {
        form.segSpeed[j] = digit_edit::setValue(config.segSpeed[ch][j]);
        form.segPosition[j] = digit_edit::setValue(config.segPosition[ch][j]);
    }
    return form;
}

// The dialog's prepareFirstOpening counts up from 0 until this returns nothing, so the modes must
// stay numbered without a gap. -1, no selection, also gives nothing, and applyRunMode then leaves
// the controls as they are.
std::optional<RunModeView> runModeView(int runMode) {
    switch (runMode) {
        case 0:
            return RunModeView{false, true, true, false, false, true, bitmap_id::kProfileAutoRun};
        case 1:
            return RunModeView{
                false, true, false, false, false, true, bitmap_id::kProfileInterruptPositioning};
        case kMultiSegmentMode:
            return RunModeView{
                true, false, false, true, true, false, bitmap_id::kProfileMultiSegment};
        case 3:
            return RunModeView{
                false, true, false, false, false, false, bitmap_id::kProfileSpeedControl};
        default:
            return std::nullopt;
    }
}

// Gives the text and enabled state of each segment field for a newly picked count. Index 2 means
// three segments: fields 0 to 2 hold values, the rest show the unused mark and are disabled.
std::optional<std::array<SegmentFieldUpdate, kSegments>> segmentCountUpdate(
    const PersistentConfig& config, int ch, int segCountIndex, const PulseForm& shown) {
    // No selection is -1; the dialog then leaves the segment fields alone.
    if (segCountIndex < 0 || segCountIndex >= kSegments)
        return std::nullopt;
    const int used = segCountIndex + 1;
    // A text the user typed stays, while a field showing the unused mark takes its value from the
    // record. Going from five segments to two and back to five thus brings back the stored values
    // of the last three, not uncommitted typing.
    const auto shownOr = [](const std::string& text, uint32_t stored) {
        return text == kUnusedSegmentText ? digit_edit::setValue(stored) : text;
    };
    std::array<SegmentFieldUpdate, kSegments> update;
    for (int j = 0; j < kSegments; ++j) {
        SegmentFieldUpdate& u = update[j];
        if (j < used) {
            u.speedText = shownOr(shown.segSpeed[j], config.segSpeed[ch][j]);
            u.positionText = shownOr(shown.segPosition[j], config.segPosition[ch][j]);
            // The first segment is in use at every count, so its enabled state is left unset and
            // the dialog does not change it.
            if (j > 0)
                u.enabled = true;
        } else {
            u.speedText = u.positionText = std::string(kUnusedSegmentText);
            u.enabled = false;
        }
    }
    return update;
}

FieldCheck leaveCheck(ProfileField field, std::string_view text) {
    const RangeCheck* range = leaveRange(field);
    if (!range)
        return {};
    FieldCheck check;
    // The replacement goes through the range check as well. An empty start speed becomes 40 and
    // passes without a message; a typed 3000 is above 2000, so it gives the message and is reset
    // to 40.
    if (text.empty()) {
        check.emptyReplacement = std::string(range->emptyText);
        text = range->emptyText;
    }
    // "---" is EmptyValue, below every range; other text counts by its leading number as typed.
    const bool inRange = !startsWithEmptyMark(text) && leadingDecimal(text) >= range->low &&
                         leadingDecimal(text) <= range->high;
    if (!inRange) {
        check.messageId = range->messageId;
        check.resetText = std::string(range->resetText);
    }
    return check;
}

// Differs from leaveCheck in two ways: an empty text is replaced without a range check, and the
// unused mark has no test of its own, so leadingDecimal alone decides how it fares. A position of
// 9000000 is above 8388607 and is reset to 0 with a message.
FieldCheck checkSegmentText(SegmentKind kind, std::string_view text) {
    const RangeCheck& range = segmentRange(kind);
    FieldCheck check;
    if (text.empty()) {
        check.emptyReplacement = std::string(range.emptyText);
        return check;
    }
    const int32_t n = leadingDecimal(text);
    if (n < range.low || n > range.high) {
        check.messageId = range.messageId;
        check.resetText = std::string(range.resetText);
    }
    return check;
}

// kLeaveChecks is one entry shorter than the list of fields. The early return keeps the index
// inside it, which holds as long as LocPosition is the last field.
const RangeCheck* leaveRange(ProfileField field) {
    if (field == ProfileField::LocPosition)
        return nullptr;
    return &kLeaveChecks[static_cast<int>(field)];
}

const RangeCheck& segmentRange(SegmentKind kind) {
    return kind == SegmentKind::Speed ? kSegmentSpeedRange : kSegmentPositionRange;
}

// Without a flagged channel nothing is written, not even positionMessage. Ranges are not checked
// here: the values go in as the edits convert them. The preview calls this on a copy of the record
// at each change, so it must act on nothing but its arguments.
bool commitPulse(ModuleConfig& config, const PulseForm& form, std::optional<int>* positionMessage) {
    const std::optional<int> channel = editedChannel(config);
    if (!channel)
        return false;
    const int ch = *channel;
    PulseModeSet& m = config.pulseMode[ch];
    m.runMode = storedSelection(form.runMode);
    m.dataMode = storedSelection(form.dataMode);
    m.locMode = storedSelection(form.locMode);
    m.segCount = storedSelection(form.segCount);

    PulseProfile& p = config.profile[ch];
    // The value is stored even when the conversion reports a message; showing that message is left
    // to the caller.
    const EditValue position = signed_digit_edit::getValue(form.text(ProfileField::LocPosition));
    if (positionMessage)
        *positionMessage = position.messageId;
    p.locPosition = position.value;
    p.startSpeed = digit_edit::getValue(form.text(ProfileField::StartSpeed));
    p.accTime = digit_edit::getValue(form.text(ProfileField::AccTime));
    p.decTime = digit_edit::getValue(form.text(ProfileField::DecTime));
    p.maxSpeed = digit_edit::getValue(form.text(ProfileField::MaxSpeed));
    p.minSpeed = digit_edit::getValue(form.text(ProfileField::MinSpeed));
    p.locSpeed = digit_edit::getValue(form.text(ProfileField::LocSpeed));

    // Segments past the chosen count are written too, with whatever getValue makes of the unused
    // mark.
    for (int j = 0; j < kSegments; ++j) {
        config.segSpeed[ch][j] = digit_edit::getValue(form.segSpeed[j]);
        config.segPosition[ch][j] = digit_edit::getValue(form.segPosition[j]);
    }
    // Must come after the loop, which overwrites the whole word. With position 1000, reverse
    // stores 0x800003E8 and forward 0x000003E8; a list without a selection counts as forward.
    if (form.direction == 1)
        config.segPosition[ch][0] |= kReverseBit;
    else
        config.segPosition[ch][0] &= ~kReverseBit;
    return true;
}

}  // namespace merix::pulse
