#include "controls/colour_label.h"

#include <QMouseEvent>

namespace merix::ui {

ColourLabel::ColourLabel(QWidget* parent, SystemColour systemText, SystemColour systemBackground)
    : QLabel(parent), systemText_(systemText), systemBackground_(systemBackground) {
    // Every paint fills the whole label first, so a repaint (a new state, a blink) need not
    // paint the dialog and frame behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor ColourLabel::SetTextColor(const QColor& colour) {
    const QColor previous = GetTextColor();
    textColor_ = colour;
    update();
    return previous;
}

QColor ColourLabel::SetBkColor(const QColor& colour) {
    const QColor previous = GetBkColor();
    bkColor_ = colour;
    update();
    return previous;
}

QColor ColourLabel::GetTextColor() const {
    return orSystemText(textColor_);
}

QColor ColourLabel::GetBkColor() const {
    return orSystemBackground(bkColor_);
}

QColor ColourLabel::orSystemText(const QColor& colour) const {
    return colour.isValid() ? colour : systemText_();
}

QColor ColourLabel::orSystemBackground(const QColor& colour) const {
    return colour.isValid() ? colour : systemBackground_();
}

void ColourLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace merix::ui
