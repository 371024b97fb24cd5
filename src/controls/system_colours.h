// The system colours the custom controls fall back on, from the application palette: the face
// and text of buttons (dialog backgrounds, labels) and the background and text of windows (the
// white of edit fields and plain coloured labels).
#pragma once

#include <QColor>

namespace merix::ui::system_colour {

QColor buttonFace();
QColor buttonText();
QColor window();
QColor windowText();

}  // namespace merix::ui::system_colour

namespace merix::ui {

// The contrast of two colours by their relative luminance, 1 to 21 (WCAG 2).
double contrastRatio(const QColor& a, const QColor& b);
// The contrast text needs on its background to stay readable (WCAG AA for normal text).
inline constexpr double kReadableContrast = 4.5;
// `preferred` when it reads on `background`, else black or white, whichever contrasts more: the
// fixed label colours stay readable under any palette (light text of a dark theme on green).
QColor readableOn(const QColor& background, const QColor& preferred);

}  // namespace merix::ui
