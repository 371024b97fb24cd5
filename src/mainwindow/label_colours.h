// Colours of the program's labels as the procedures name them, on whatever label widget shows them.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "procedures/display.h"

namespace merix {

// A Colour of the procedures as a Qt colour: fixed RGB, or the palette's button face and window
// text of `widget`.
QColor toQColor(const Colour& colour, const QWidget& widget);

// Background and, when given, text colour of a label.
void setLabelColours(QWidget& label, const QColor& background,
                     std::optional<QColor> text = std::nullopt);

// The colours a label shows now (for tests and the differences view).
QColor labelBackground(const QWidget& label);
QColor labelTextColour(const QWidget& label);

}  // namespace merix
