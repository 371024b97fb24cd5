#include "controls/label_colours.h"

#include "controls/colour_label.h"
#include "controls/system_colours.h"

namespace merix {

QColor toQColor(const Colour& colour) {
    switch (colour.kind) {
        case Colour::Kind::buttonFace:
            return ui::system_colour::buttonFace();
        case Colour::Kind::windowText:
            return ui::system_colour::windowText();
        case Colour::Kind::rgb:
            break;
    }
    return QColor(colour.r, colour.g, colour.b);
}

// Colours are set only when they change: the status display sets the same ones every second, and
// each set repaints the label.
void setLabelColours(QWidget& label, const QColor& background, std::optional<QColor> text) {
    auto* coloured = qobject_cast<ui::ColourLabel*>(&label);
    if (!coloured)
        return;
    if (coloured->GetBkColor() != background)
        coloured->SetBkColor(background);
    if (text && coloured->GetTextColor() != *text)
        coloured->SetTextColor(*text);
}

QColor labelBackground(const QWidget& label) {
    if (auto* coloured = qobject_cast<const ui::ColourLabel*>(&label))
        return coloured->shownBkColor();
    return label.palette().color(label.backgroundRole());
}

QColor labelTextColour(const QWidget& label) {
    if (auto* coloured = qobject_cast<const ui::ColourLabel*>(&label))
        return coloured->shownTextColor();
    return label.palette().color(label.foregroundRole());
}

}  // namespace merix
