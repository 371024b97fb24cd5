#include "controls/blink_label.h"

#include <QPainter>
#include <QStyle>
#include <QTimerEvent>

#include "controls/dialog_builder.h"
#include "controls/system_colours.h"

namespace merix::ui {

CBlinkLabel::CBlinkLabel(QWidget* parent)
    : ColourLabel(parent, system_colour::buttonText, system_colour::buttonFace) {}

CBlinkLabel::~CBlinkLabel() {
    timer_.stop();
}

void CBlinkLabel::SetTextBlinkColors(const QColor& first, const QColor& second) {
    textBlinkColor_ = {first, second};
}

void CBlinkLabel::SetBkBlinkColors(const QColor& first, const QColor& second) {
    bkBlinkColor_ = {first, second};
    update();
}

int CBlinkLabel::blinkPeriodFor(int speed) {
    switch (speed) {
        case 0:
            return 2000;
        case 1:
            return 1000;
        case 2:
            return 500;
        default:
            return speed;
    }
}

void CBlinkLabel::SetTextBlink(uint32_t mode, int speed) {
    textBlinkMode_ = mode;
    textPhase_ = 0;
    restartTimer(mode, speed);
}

void CBlinkLabel::SetBkBlink(uint32_t mode, int speed) {
    bkBlinkMode_ = mode;
    bkPhase_ = 0;
    restartTimer(mode, speed);
}

void CBlinkLabel::restartTimer(uint32_t mode, int speed) {
    timer_.stop();
    if (mode == 1) {
        period_ = blinkPeriodFor(speed);
        timer_.start(period_, this);
    }
    update();
}

QColor CBlinkLabel::shownTextColor() const {
    return textBlinkMode_ == 1 ? orSystemText(textBlinkColor_[textPhase_]) : GetTextColor();
}

QColor CBlinkLabel::shownBkColor() const {
    return bkBlinkMode_ == 1 ? orSystemBackground(bkBlinkColor_[bkPhase_]) : GetBkColor();
}

void CBlinkLabel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        tick();
    else
        QLabel::timerEvent(event);
}

void CBlinkLabel::tick() {
    if (textBlinkMode_ == 1)
        textPhase_ ^= 1;
    if (bkBlinkMode_ == 1)
        bkPhase_ ^= 1;
    if (textBlinkMode_ != 1 && bkBlinkMode_ != 1)
        return;
    update();
    if (textPhase_ == 1 || bkPhase_ == 1)
        emit blinkNotice(controlId(*this));
}

void CBlinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), shownBkColor());
    drawFrame(&painter);
    QPalette colours = palette();
    colours.setColor(foregroundRole(), shownTextColor());
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, colours, isEnabled(), text(),
                          foregroundRole());
}

}  // namespace merix::ui
