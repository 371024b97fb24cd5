/*
 * Translates the procedures' colours into Qt colours and keeps them in a label's palette, where
 * the two readers find them again.
 */
#include "mainwindow/label_colours.h"

#include <QPalette>

namespace merix {

QColor toQColor(const Colour& colour, const QWidget& widget) {
    switch (colour.kind) {
        case Colour::Kind::buttonFace:
            return widget.palette().color(QPalette::Button);
        case Colour::Kind::windowText:
            return widget.palette().color(QPalette::WindowText);
        case Colour::Kind::rgb:
            break;
    }
    return QColor(colour.r, colour.g, colour.b);
}

void setLabelColours(QWidget& label, const QColor& background, std::optional<QColor> text) {
    // Starting from the label's own palette keeps its other roles, so a call without `text` leaves
    // an earlier text colour in place.
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, background);
    if (text)
        palette.setColor(QPalette::WindowText, *text);
    label.setPalette(palette);
    // Without this a plain label would not paint its Window colour.
    label.setAutoFillBackground(true);
    label.update();
}

QColor labelBackground(const QWidget& label) {
    return label.palette().color(QPalette::Window);
}

QColor labelTextColour(const QWidget& label) {
    return label.palette().color(QPalette::WindowText);
}

}  // namespace merix
