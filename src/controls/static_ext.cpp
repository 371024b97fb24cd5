#include "controls/static_ext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "controls/system_colours.h"

namespace merix::ui {

CStaticExt::CStaticExt(QWidget* parent) : QLabel(parent) {}

QColor CStaticExt::SetBkColor(const QColor& colour) {
    const QColor previous = GetBkColor();
    bkColor_ = colour;
    update();
    return previous;
}

QColor CStaticExt::SetTextBkColor(const QColor& colour) {
    const QColor previous = textBkColor_;
    textBkColor_ = colour;
    update();
    return previous;
}

QColor CStaticExt::SetTextColor(const QColor& colour) {
    const QColor previous = GetTextColor();
    textColor_ = colour;
    update();
    return previous;
}

QColor CStaticExt::GetBkColor() const {
    return bkColor_.isValid() ? bkColor_ : system_colour::window();
}

QColor CStaticExt::GetTextBkColor() const {
    return textBkColor_;
}

QColor CStaticExt::GetTextColor() const {
    return textColor_.isValid() ? textColor_ : system_colour::windowText();
}

QColor CStaticExt::shownTextColor() const {
    return readableOn(shownTextBkColor(), GetTextColor());
}

QColor CStaticExt::shownTextBkColor() const {
    return textBkColor_.isValid() ? textBkColor_ : GetBkColor();
}

void CStaticExt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), GetBkColor());
    drawFrame(&painter);
    // The glyph background is painted behind the text's own box, as an opaque text background.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(shownTextBkColor());
    QPalette colours = palette();
    colours.setColor(foregroundRole(), shownTextColor());
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, colours, isEnabled(), text(),
                          foregroundRole());
}

void CStaticExt::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace merix::ui
