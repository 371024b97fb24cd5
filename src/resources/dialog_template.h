// Dialog templates as data: each dialog's caption, font, size and controls, with every control's
// id, kind, rectangle in dialog units, text and style, in template order (= creation and tab
// order). One builder in the window layer turns a template into widgets; the text service walks
// the same data to re-label a dialog. Standard C++ only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace merix::ui {

// The id of controls that have none (frames, lines, some labels); they share one language key.
inline constexpr int kNoId = -1;

// What the builder creates for a control. The custom kinds are the program's own controls.
enum class ControlKind : uint8_t {
    pushButton,
    defaultButton,  // push button that Enter would press where the dialog lets Enter through
    groupBox,       // a frame with a caption; controls inside it are still the dialog's children
    text,           // static text
    etchedLine,     // horizontal etched line (height 1)
    verticalLine,   // vertical etched line (width 1)
    edit,           // plain single-line edit
    listBox,
    dropDownList,  // combo box without an edit part
    checkBox,
    radioButton,
    picture,          // image static: a bitmap stretched over the area, caption drawn on top
    blinkLabel,       // label with its own text and background colours, optionally blinking
    colourLabel,      // simpler coloured label
    digitEdit,        // unsigned digit-coded value, up to seven decimal digits
    signedDigitEdit,  // the same with an optional leading minus sign
    octalEdit,        // plain value typed and shown in octal
};

// Style bits of a control (a subset of what the toolkit templates carry, with the same meaning).
namespace style {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kCentre = 1u << 0;        // text centred horizontally
inline constexpr uint32_t kRight = 1u << 1;         // text right-aligned
inline constexpr uint32_t kVCentre = 1u << 2;       // text centred vertically
inline constexpr uint32_t kSunken = 1u << 3;        // sunken border (value fields)
inline constexpr uint32_t kBorder = 1u << 4;        // thin border
inline constexpr uint32_t kDisabled = 1u << 5;      // created disabled
inline constexpr uint32_t kReadOnly = 1u << 6;      // edits
inline constexpr uint32_t kNotify = 1u << 7;        // a static that reports clicks
inline constexpr uint32_t kHidden = 1u << 8;        // created hidden
inline constexpr uint32_t kGroupStart = 1u << 9;    // first of a group of radio buttons
inline constexpr uint32_t kVScroll = 1u << 10;      // list with a vertical scroll bar
inline constexpr uint32_t kNoTabStop = 1u << 11;    // never takes the focus by Tab
inline constexpr uint32_t kDigitsOnly = 1u << 12;   // plain edit that accepts digits only
inline constexpr uint32_t kNaturalSize = 1u << 13;  // picture drawn unscaled from the top-left
                                                    // corner, clipped to the control
inline constexpr uint32_t kEditable = 1u << 14;     // drop-down list whose text can be typed
}  // namespace style

// A rectangle in dialog units.
struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(const DialogRect&, const DialogRect&) = default;
};

// Controls of a dialog that take turns in the same place carry the number of their area; the
// dialog shows one area at a time. 0 = always shown.
inline constexpr int kAlwaysShown = 0;

struct ControlTemplate {
    int id = kNoId;
    ControlKind kind = ControlKind::text;
    DialogRect rect;        // for a drop-down list the height includes the opened list
    std::string_view text;  // UTF-8, the built-in (Chinese) text
    uint32_t style = style::kNone;
    int image = 0;  // bitmap id of a picture (resources/ids.h), 0 for none
    int area = kAlwaysShown;
};

// Height in dialog units of a closed drop-down list: the part that takes room in the layout.
inline constexpr int kClosedDropDownHeight = 12;

// The rectangle a control occupies on the dialog while no list is dropped down.
constexpr DialogRect occupiedRect(const ControlTemplate& control) {
    DialogRect r = control.rect;
    if (control.kind == ControlKind::dropDownList && r.height > kClosedDropDownHeight)
        r.height = kClosedDropDownHeight;
    return r;
}

struct FontSpec {
    std::string_view face;  // UTF-8, the template's face name ("宋体", "MS Shell Dlg")
    int pointSize = 9;
};

// Pixels per dialog unit at 96 DPI, fixed per template font rather than measured from the font
// that finally draws the text: "宋体" 9 pt has base units of 6 x 12 pixels (1.5 px per unit both
// ways), "MS Shell Dlg" 8 pt 6 x 13 (1.5 x 1.625). Scale both for other densities.
struct PixelsPerUnit {
    double x = 1.5, y = 1.5;
};
PixelsPerUnit pixelsPerUnit(const FontSpec& font);

struct DialogTemplate {
    int id = 0;
    std::string_view caption;  // UTF-8
    FontSpec font;
    int width = 0, height = 0;  // dialog units
    std::span<const ControlTemplate> controls;
};

// The control of `id` in `dialog` (the first one for kNoId), nullptr when it has none.
const ControlTemplate* findControl(const DialogTemplate& dialog, int id);

// The template of a dialog id, nullptr for an unknown id.
const DialogTemplate* findDialogTemplate(int dialogId);
// Every template, in dialog id order.
std::span<const DialogTemplate* const> dialogTemplates();

}  // namespace merix::ui
