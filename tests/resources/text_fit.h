// The estimate by which a text fits a control of a template: a CJK glyph is the template font's
// point size in pixels at 96 DPI (12 px for 9 pt), an ASCII glyph half of it, and a dialog unit
// is as many pixels as the font's fixed base units say. Static texts wrap onto as many lines as
// their box holds; every other control shows one line beside its own chrome.
#pragma once

#include <cmath>
#include <string_view>

#include "resources/dialog_template.h"

namespace merix::ui::test {

inline double glyphPixels(const FontSpec& font) {
    return font.pointSize * 96.0 / 72.0;
}

// Estimated width in pixels of a UTF-8 text: ASCII half a glyph, everything else a full one.
inline double textPixels(std::string_view text, const FontSpec& font) {
    double width = 0;
    for (unsigned char byte : text) {
        if (byte < 0x80)
            width += glyphPixels(font) / 2;
        else if ((byte & 0xC0) != 0x80)  // the lead byte of a multi-byte character
            width += glyphPixels(font);
    }
    return width;
}

// Room that a control's own chrome takes beside its text, in pixels.
inline double chromePixels(ControlKind kind) {
    switch (kind) {
        case ControlKind::pushButton:
        case ControlKind::defaultButton:
            return 8;
        case ControlKind::groupBox:
        case ControlKind::checkBox:
        case ControlKind::radioButton:
            return 16;
        default:
            return 0;
    }
}

inline bool wraps(ControlKind kind) {
    return kind == ControlKind::text || kind == ControlKind::blinkLabel ||
           kind == ControlKind::colourLabel;
}

// Whether `text` fits `control` of a dialog drawn in `font`.
inline bool textFits(std::string_view text, const ControlTemplate& control, const FontSpec& font) {
    const PixelsPerUnit unit = pixelsPerUnit(font);
    const double boxWidth = control.rect.width * unit.x - chromePixels(control.kind);
    const double boxHeight = control.rect.height * unit.y;
    const double width = textPixels(text, font);
    if (control.kind == ControlKind::groupBox)
        return width <= boxWidth;  // the caption sits on the frame's top edge
    if (boxHeight < glyphPixels(font))
        return false;
    const int lines = wraps(control.kind) ? static_cast<int>(boxHeight / glyphPixels(font)) : 1;
    return std::ceil(width / boxWidth) <= lines;
}

}  // namespace merix::ui::test
