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
