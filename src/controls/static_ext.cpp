#include "controls/static_ext.h"

#include <QPainter>
#include <QStyle>

#include "controls/system_colours.h"

namespace merix::ui {

CStaticExt::CStaticExt(QWidget* parent)
    : ColourLabel(parent, system_colour::windowText, system_colour::window) {}

QColor CStaticExt::SetTextBkColor(const QColor& colour) {
    // This returns the stored value, possibly invalid, so handing it back later also restores
    // "follows the background". The other two setters return the resolved colour.
    const QColor previous = textBkColor_;
    textBkColor_ = colour;
    update();
    return previous;
}

QColor CStaticExt::GetTextBkColor() const {
    return textBkColor_;
}

QColor CStaticExt::shownTextColor() const {
    // A colour the dialog chose is its own; the system colour is made readable on the background.
    return hasOwnTextColor() ? GetTextColor() : readableOn(shownTextBkColor(), GetTextColor());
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

}  // namespace merix::ui
