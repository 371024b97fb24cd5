/*
 * Looks up dialog and control templates in static tables and gives the scale from dialog units to
 * pixels. Both searches are linear, return the first match and give nullptr when there is none.
 */
#include "resources/dialog_template.h"

#include <algorithm>
#include <array>

#include "resources/templates.h"

namespace merix::ui {

namespace {

// A dialog must be listed here for findDialogTemplate() to find it; dialogTemplates() hands the
// table out in this order.
constexpr auto kTemplates = std::to_array<const DialogTemplate*>({
    &templates::kAbout,
    &templates::kMain,
    &templates::kIoAssign,
    &templates::kPulse,
    &templates::kPwm,
    &templates::kFileOperations,
    &templates::kRunMode,
});

}  // namespace

PixelsPerUnit pixelsPerUnit(const FontSpec& font) {
    // Base units 6 x 13 pixels per 4 x 8 units for "MS Shell Dlg" 8 pt, 6 x 12 for "宋体" 9 pt.
    if (font.face == templates::kShellDlg8.face)
        return {1.5, 1.625};
    // Any other face gets this scale: 80 units of height make 120 pixels, against 130 above.
    return {1.5, 1.5};
}

const ControlTemplate* findControl(const DialogTemplate& dialog, int id) {
    const auto it = std::ranges::find(dialog.controls, id, &ControlTemplate::id);
    return it == dialog.controls.end() ? nullptr : &*it;
}

const DialogTemplate* findDialogTemplate(int dialogId) {
    const auto it = std::ranges::find(kTemplates, dialogId, &DialogTemplate::id);
    return it == kTemplates.end() ? nullptr : *it;
}

std::span<const DialogTemplate* const> dialogTemplates() {
    return kTemplates;
}

}  // namespace merix::ui
