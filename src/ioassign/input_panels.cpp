/*
 * Turns the record's values for one input into the rows of its parameter panel, and turns each
 * change made in those rows back into record values. The effective code of the input's mode list
 * steers both directions: it picks the rows in panelRows, and the handlers for the first row, the
 * hold time and the preset read it again before they store. No state is kept between calls, so the
 * config passed in is the only thing read or changed.
 */
#include "ioassign/input_panels.h"

#include <algorithm>
#include <array>

#include "config/digit_code.h"
#include "config/function_codes.h"
#include "ioassign/mode_lists.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::io {

namespace {

// The closest tops are 110 apart and a panel's last row ends at 95, so neighbouring panels don't
// overlap; only an opened drop-down list reaches further down.
constexpr std::array<int, 4> kPanelTops{100, 215, 330, 440};
// Value control ids by row, then input.
constexpr std::array<std::array<int, 4>, 4> kControlIds{
    control::io::kPanelRow1, control::io::kPanelRow2, control::io::kPanelRow3,
    control::io::kPanelRow4};

constexpr int kCaptionLeft = 310;
constexpr int kValueLeft = 390;
constexpr int kValueRight = 470;   // 460 would cut the drop-downs' items
constexpr int kFilterItems = 100;  // 0ms .. 99ms

// Applies a range check to typed text; true when the number is in range.
bool inRange(const PanelValueCheck& check, std::string_view text, int32_t& value) {
    value = leadingDecimal(text);  // saturates: no overflow wraps into the range
    return value >= check.low && value <= check.high;
}

uint32_t inputCode(const PersistentConfig& c, int input) {
    return effectiveCode(c, inputList(input));
}

// A stored value with no matching item shows as no selection and stays in the record: with three
// edges, 2 gives item 2 and 3 gives -1. The unsigned comparison comes before the cast, so a huge
// value can't turn into a valid index.
int selectionOf(uint32_t value, std::size_t items) {
    return value < items ? static_cast<int>(value) : -1;
}

// top and bottom are offsets from the panel's top: input 1 with top 5 gives y 220. right must stay
// below kValueLeft, or the caption runs under the value control.
PanelControl caption(int input, int top, int bottom, int right, int messageId) {
    const int y0 = panelTop(input);
    return {kPanelCaptionId,
            PanelControlKind::Caption,
            {kCaptionLeft, y0 + top, right, y0 + bottom},
            {messageId, {}},
            true};
}

PanelControl value(int input, PanelRow row, PanelControlKind kind, int top, int bottom) {
    const int y0 = panelTop(input);
    return {panelControlId(input, row),
            kind,
            {kValueLeft, y0 + top, kValueRight, y0 + bottom},
            {},
            true};
}

std::vector<ShownText> messages(std::initializer_list<int> ids) {
    std::vector<ShownText> items;
    for (int id : ids)
        items.push_back({id, {}});
    return items;
}

PanelRowView primaryRow(const PersistentConfig& c, int input, uint32_t code) {
    PanelRowView row;
    row.row = PanelRow::Primary;
    // Only the opened list differs: panelControlTemplate cuts both heights to the same closed one,
    // and the dialog derives the number of visible items from the rest, 60 or 100 pixels.
    const int dropDown = input == 0 ? 80 : 120;  // height with the drop-down list
    row.value = value(input, PanelRow::Primary,
                      code == toCode(InputMode::PlainInput) ? PanelControlKind::DropDownWithEdit
                                                            : PanelControlKind::DropDownList,
                      0, dropDown);
    // The caption's message also serves CIOConfig::showPanel as the key of its kept panels. Each
    // function needs its own, because a kept panel only has its existing item texts renewed and
    // gets no items added or removed.
    int captionText = 0;
    if (code == kSinglePhaseCounter) {
        captionText = msg::kActiveEdgeCaption;
        row.stores = PanelField::ActiveEdge;
        row.items = messages({msg::kEdgeRising, msg::kEdgeFalling, msg::kEdgeBoth});
        row.selected = selectionOf(c.activeEdge[input], row.items.size());
    } else if (code == kQuadratureCounter) {
        captionText = msg::kRateCaption;
        row.stores = PanelField::CountRate;
        row.items = messages({msg::kRateSingle, msg::kRateFourfold});
        // Two inputs share one rate: inputs 0 and 1 use countRate[0], inputs 2 and 3 use
        // countRate[1].
        row.selected = selectionOf(c.countRate[input / 2], row.items.size());
    } else {
        captionText = msg::kFilterTimeCaption;
        row.stores = PanelField::FilterTime;
        row.check = &kFilterTimeCheck;
        // The item's position is the time itself, so an index can be stored as milliseconds
        // unchanged. The item count has to match the 0..99 of kFilterTimeCheck.
        for (int ms = 0; ms < kFilterItems; ++ms)
            row.items.push_back({0, std::to_string(ms) + "ms"});
        row.selected = selectionOf(c.filterTime[input], row.items.size());
    }
    row.caption = caption(input, 5, 20, 365, captionText);
    return row;
}

// Rows 2 to 4, the same for both counter codes, each 25 pixels below the one before.
std::vector<PanelRowView> counterRows(const PersistentConfig& c, int input) {
    std::vector<PanelRowView> rows;
    PanelRowView mode;
    mode.row = PanelRow::CountMode;
    mode.stores = PanelField::CountMode;
    mode.caption = caption(input, 30, 45, 365, msg::kCountModeCaption);
    mode.value = value(input, PanelRow::CountMode, PanelControlKind::DropDownList, 25, 145);
    mode.items = messages({msg::kCountContinue, msg::kCountReset});
    mode.selected = selectionOf(c.countMode[input], mode.items.size());
    rows.push_back(std::move(mode));

    PanelRowView hold;
    hold.row = PanelRow::HoldTime;
    hold.stores = PanelField::MatchHoldTime;
    hold.check = &kHoldTimeCheck;
    hold.caption = caption(input, 55, 70, 385, msg::kHoldTimeCaption);
    hold.value = value(input, PanelRow::HoldTime, PanelControlKind::SunkenEdit, 50, 70);
    hold.value.enabled = c.countMode[input] != 0;
    hold.text = std::to_string(c.matchHoldTime[input]);
    rows.push_back(std::move(hold));

    PanelRowView preset;
    preset.row = PanelRow::Preset;
    preset.stores = PanelField::PresetValue;
    preset.caption = caption(input, 80, 95, 385, msg::kPresetCaption);
    preset.value = value(input, PanelRow::Preset, PanelControlKind::SignedDigitEdit, 75, 95);
    preset.text = signed_digit_edit::setValue(c.presetValue[input]);
    rows.push_back(std::move(preset));
    return rows;
}

bool isCounterCode(uint32_t code) {
    return code == kSinglePhaseCounter || code == kQuadratureCounter;
}

}  // namespace

int panelTop(int input) {
    return kPanelTops[input];
}

// The enumerators of PanelRow must keep the order of the rows in kControlIds; input must be 0..3,
// as it isn't checked.
int panelControlId(int input, PanelRow row) {
    return kControlIds[static_cast<int>(row)][input];
}

std::optional<PanelControlRef> panelControlOf(int controlId) {
    for (int row = 0; row < 4; ++row) {
        for (int input = 0; input < 4; ++input) {
            if (kControlIds[row][input] == controlId)
                return PanelControlRef{input, static_cast<PanelRow>(row)};
        }
    }
    return std::nullopt;
}

std::vector<PanelRowView> panelRows(const PersistentConfig& c, int input) {
    const uint32_t code = inputCode(c, input);
    std::vector<PanelRowView> rows;
    // An empty result makes the dialog hide the input's panel.
    if (!isCounterCode(code) && code != toCode(InputMode::PlainInput))
        return rows;
    // Must come first: the dialog tells panel kinds apart by the front row's caption.
    rows.push_back(primaryRow(c, input, code));
    if (isCounterCode(code)) {
        for (PanelRowView& row : counterRows(c, input))
            rows.push_back(std::move(row));
    }
    return rows;
}

void primarySelected(PersistentConfig& c, int input, int index) {
    if (index < 0)
        return;
    // The same index means different things by code: 2 is the third edge choice for a single-phase
    // counter, but 2 ms for a plain input.
    const uint32_t code = inputCode(c, input);
    const auto stored = static_cast<uint16_t>(index);
    if (code == kSinglePhaseCounter)
        c.activeEdge[input] = stored;
    else if (code == kQuadratureCounter)
        c.countRate[input / 2] = stored;
    else if (code == toCode(InputMode::PlainInput))
        c.filterTime[input] = stored;
}

PanelCheck filterTextEdited(PersistentConfig& c, int input, std::string_view text) {
    if (inputCode(c, input) != toCode(InputMode::PlainInput))
        return {};
    int32_t ms = 0;
    if (inRange(kFilterTimeCheck, text, ms)) {
        c.filterTime[input] = static_cast<uint16_t>(ms);
        return {};
    }
    // For "150" the record gets 0 and the returned selection 0 brings "0ms" back, so control and
    // record agree again.
    c.filterTime[input] = 0;
    return {kFilterTimeCheck.messageId, std::nullopt, kFilterTimeCheck.resetSelection};
}

// Without a selection nothing is stored, and the answer comes from the mode already in the record.
bool countModeSelected(PersistentConfig& c, int input, int index) {
    if (index < 0)
        return c.countMode[input] == 1;
    c.countMode[input] = static_cast<uint16_t>(index);
    return index == 1;
}

PanelCheck holdTimeEdited(PersistentConfig& c, int input, std::string_view text) {
    // While the hold time doesn't count, its text raises no message and leaves the record alone;
    // the dialog runs this check again after a count mode is picked.
    if (!isCounterCode(inputCode(c, input)) || c.countMode[input] != 1)
        return {};
    int32_t hold = 0;
    if (inRange(kHoldTimeCheck, text, hold)) {
        c.matchHoldTime[input] = static_cast<uint16_t>(hold);
        return {};
    }
    c.matchHoldTime[input] = 0;
    // Putting the reset text into the edit fires its change signal and leads back here. "0" is in
    // range, so that second pass ends quietly; a reset text outside the range would repeat without
    // end.
    return {kHoldTimeCheck.messageId, std::string(kHoldTimeCheck.resetText), std::nullopt};
}

EditValue presetEdited(PersistentConfig& c, int input, std::string_view text) {
    const EditValue v = signed_digit_edit::getValue(text);
    // The text is read before this test, so its message is returned even when no value is stored.
    // For a counter the value is stored even if a message comes with it.
    if (isCounterCode(inputCode(c, input)))
        c.presetValue[input] = v.value;
    return v;
}

ui::ControlTemplate panelControlTemplate(const PanelControl& control) {
    ui::ControlTemplate t;
    t.id = control.id;
    int height = control.rect.height();
    switch (control.kind) {
        case PanelControlKind::Caption:
            t.kind = ui::ControlKind::text;
            break;
        case PanelControlKind::DropDownWithEdit:
            t.style |= ui::style::kEditable;
            [[fallthrough]];
        case PanelControlKind::DropDownList:
            t.kind = ui::ControlKind::dropDownList;
            // A first row of height 120 becomes 20 here; without the cut the closed box would
            // cover the rows below.
            height = std::min(height, kClosedPanelListHeight);
            break;
        case PanelControlKind::SunkenEdit:
            t.kind = ui::ControlKind::edit;
            break;
        case PanelControlKind::SignedDigitEdit:
            t.kind = ui::ControlKind::signedDigitEdit;
            break;
    }
    // The template takes width and height, not right and bottom: a value control from 390 to 470
    // becomes 80 wide.
    t.rect = {control.rect.left, control.rect.top, control.rect.width(), height};
    if (!control.enabled)
        t.style |= ui::style::kDisabled;
    return t;
}

}  // namespace merix::io
