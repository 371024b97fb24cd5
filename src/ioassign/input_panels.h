// The parameter panel beside each input's list, as data: the rows an input's function needs,
// each row's controls with their ids, kinds, pixel rectangles, texts and the record values they
// show; and what each panel notification stores. The dialog builds the controls from panelRows
// at run time and hides them when the input's function changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/edit_values.h"
#include "config/module_config.h"
#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::io {

// The id the panel captions carry.
inline constexpr int kPanelCaptionId = control::io::kPanelCaption;

// Every panel control gets this font: 12 pixels high, weight 400, pitch-and-family 0x20, face
// name = the text of message 1080.
struct PanelFont {
    int pixelHeight;
    int weight;
    int pitchAndFamily;
    int faceMessage;
};
inline constexpr PanelFont kPanelFont{12, 400, 0x20, msg::kFontFace};

// A rectangle in client pixels of the dialog, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

enum class PanelControlKind : uint8_t {
    Caption,           // static text
    DropDownList,      // combo box without an edit part; the rectangle includes the drop-down
    DropDownWithEdit,  // combo box whose text can also be typed (the filter time)
    SunkenEdit,        // plain edit with a sunken client edge (the hold time)
    SignedDigitEdit,   // the signed digit-coded edit (the preset value)
};

enum class PanelRow : uint8_t { Primary, CountMode, HoldTime, Preset };

// A shown text: the message `messageId` when it is not 0, else `literal`.
struct ShownText {
    int messageId = 0;
    std::string literal;
    bool operator==(const ShownText&) const = default;
};

struct PanelControl {
    int id = kPanelCaptionId;
    PanelControlKind kind = PanelControlKind::Caption;
    PixelRect rect;
    ShownText text;  // captions only
    bool enabled = true;
};

// A panel control as the dialog builder takes it: its kind and style, its id, its rectangle in
// client pixels at 96 DPI (a drop-down list's closed, without the list it drops down) and whether
// it starts disabled. The dialog gives the texts (captions from the text service).
ui::ControlTemplate panelControlTemplate(const PanelControl& control);
// Height in pixels of a closed drop-down list of a panel: an edit row's.
inline constexpr int kClosedPanelListHeight = 20;

// The record field a row's value control stores into (index k, or the pair's for CountRate).
enum class PanelField : uint8_t {
    ActiveEdge,
    CountRate,
    FilterTime,
    CountMode,
    MatchHoldTime,
    PresetValue
};

// The range check of a typed value: a number outside low..high (as typed, saturating) shows the
// message and puts the reset text or selection into the control and 0 into the record.
struct PanelValueCheck {
    int32_t low, high;
    int messageId;
    std::string_view resetText;  // empty: none
    int resetSelection;          // -1: none
};
inline constexpr PanelValueCheck kFilterTimeCheck{0, 99, msg::kFilterTimeRange, {}, 0};
inline constexpr PanelValueCheck kHoldTimeCheck{0, 9999, msg::kHoldTimeRange, "0", -1};

// One row: its caption, its value control and what the value control shows and stores.
struct PanelRowView {
    PanelRow row = PanelRow::Primary;
    PanelControl caption;
    PanelControl value;
    PanelField stores = PanelField::ActiveEdge;
    const PanelValueCheck* check = nullptr;  // typed filter time and hold time only
    std::vector<ShownText> items;            // combo boxes
    int selected = -1;                       // combo boxes: the selected item, -1 for none
    std::string text;                        // edits: the text shown
};

// Top of input k's first row (A 100, B 215, C 330, D 440).
int panelTop(int input);
// Control id of a row's value control (102/112/116/120, 103/113/117/121, 104/114/118/122,
// 106/107/108/109 for inputs A/B/C/D).
int panelControlId(int input, PanelRow row);
struct PanelControlRef {
    int input = 0;
    PanelRow row = PanelRow::Primary;
    bool operator==(const PanelControlRef&) const = default;
};
std::optional<PanelControlRef> panelControlOf(int controlId);

// The rows the input's function needs, showing the record's values: four rows for a counter
// (codes 1 and 2), one for a plain input (3), none otherwise. A code the list never offers
// counts as 0.
std::vector<PanelRowView> panelRows(const PersistentConfig& config, int input);

// What a checked change leaves behind: the message to show (0 for none) and the text or item
// the control is reset to.
struct PanelCheck {
    int messageId = 0;
    std::optional<std::string> resetText;
    std::optional<int> resetSelection;
    bool operator==(const PanelCheck&) const = default;
};

// Row 1's selection changed to `index`: stored as the counting edge (code 1), the pair's
// multiplier (code 2) or the filter time (code 3). A negative index stores nothing.
void primarySelected(PersistentConfig& config, int input, int index);
// Row 1's text was typed (code 3 only): a number 0..99 is stored; anything else, however many
// digits it has, stores 0, selects "0ms" and shows msg::kFilterTimeRange.
PanelCheck filterTextEdited(PersistentConfig& config, int input, std::string_view text);
// Row 2's selection changed: stores countMode; returns whether row 3 is now enabled.
bool countModeSelected(PersistentConfig& config, int input, int index);
// Row 3's text changed; checked and stored only while countMode is 1 (0..9999, else
// msg::kHoldTimeRange, 0 stored and the text "0").
PanelCheck holdTimeEdited(PersistentConfig& config, int input, std::string_view text);
// Row 4's text changed: the signed edit's value is stored; its message, if any, is returned.
EditValue presetEdited(PersistentConfig& config, int input, std::string_view text);

}  // namespace merix::io
