// The dialog templates, one definition each, and the shorthands their tables are written in.
// Internal to merix_resources: users go through findDialogTemplate.
#pragma once

#include "resources/dialog_template.h"

namespace merix::ui::templates {

inline constexpr FontSpec kSongTi9{"宋体", 9};
inline constexpr FontSpec kShellDlg8{"MS Shell Dlg", 8};

constexpr ControlTemplate control(int id, ControlKind kind, DialogRect rect,
                                  std::string_view text = {}, uint32_t styleBits = style::kNone,
                                  int area = kAlwaysShown) {
    return ControlTemplate{id, kind, rect, text, styleBits, 0, area};
}

// A banner across the top of a dialog: drawn unscaled from the top-left corner, clipped.
constexpr ControlTemplate banner(int bitmapId, int width, int height) {
    return ControlTemplate{kNoId,
                           ControlKind::picture,
                           {0, 0, width, height},
                           {},
                           style::kNaturalSize | style::kNoTabStop,
                           bitmapId};
}

extern const DialogTemplate kAbout;
extern const DialogTemplate kMain;
extern const DialogTemplate kFileOperations;
extern const DialogTemplate kRunMode;
extern const DialogTemplate kIoAssign;
extern const DialogTemplate kPulse;
extern const DialogTemplate kPwm;

}  // namespace merix::ui::templates
