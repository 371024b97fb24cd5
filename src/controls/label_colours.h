// Colours of the program's labels (ColourLabel: CBlinkLabel, CStaticExt) as the procedures name
// them.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "ui/colour.h"

namespace merix {

// A Colour of the procedures as a Qt colour: fixed RGB, or the system's button face and window
// text.
QColor toQColor(const Colour& colour);

// Background and, when given, text colour of a colour label; other widgets are left as they are.
void setLabelColours(QWidget& label, const QColor& background,
                     std::optional<QColor> text = std::nullopt);

// The colours a label paints now.
QColor labelBackground(const QWidget& label);
QColor labelTextColour(const QWidget& label);

}  // namespace merix
