/*
 * Paints a label whose text and background can each flip between two colours, and shows it to
 * assistive technology. Starting a blink stores its mode, puts its phase back to 0 and restarts
 * the one timer both sides share. Timer events reach tick, which flips the phases and asks for a
 * repaint, and painting takes its colours from shownTextColor and shownBkColor. Key presses and
 * the accessible press action both go through press, while a mouse release emits clicked from
 * ColourLabel.
 */
#include "controls/blink_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimerEvent>

#include "controls/dialog_builder.h"
#include "controls/system_colours.h"

namespace merix::ui {

namespace {

// A label as a screen reader sees it: its shown text as name, and a press action when it is
// clickable.
class BlinkLabelAccessible : public QAccessibleWidget {
  public:
    explicit BlinkLabelAccessible(CBlinkLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // An accessible name set on the label wins; its text is only the fallback.
        if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = label()->isClickable();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->isClickable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        // press checks the clickable and enabled states itself, so this action emits nothing on a
        // disabled label.
        if (name == pressAction())
            label()->press();
        else
            QAccessibleWidget::doAction(name);
    }

  private:
    // The cast holds because the constructor takes nothing but a CBlinkLabel.
    CBlinkLabel* label() const { return static_cast<CBlinkLabel*>(widget()); }
};

// Returning nullptr for other classes leaves them to the other installed factories. The name comes
// from the meta-object, so it includes the namespace.
QAccessibleInterface* blinkLabelAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(CBlinkLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<CBlinkLabel*>(object))
            return new BlinkLabelAccessible(label);
    return nullptr;
}

}  // namespace

CBlinkLabel::CBlinkLabel(QWidget* parent)
    : ColourLabel(parent, system_colour::buttonText, system_colour::buttonFace) {
    // The static initialiser runs once however many labels are made, so the factory is not
    // installed again for each.
    static const bool installed = [] {
        QAccessible::installFactory(&blinkLabelAccessible);
        return true;
    }();
    (void)installed;
}

void CBlinkLabel::setClickable(bool clickable) {
    clickable_ = clickable;
    // Without focus a plain label is skipped by Tab and gets no key events.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

bool CBlinkLabel::press() {
    if (!clickable_ || !isEnabled())
        return false;
    emit clicked();
    return true;
}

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
    // Phase 0 shows the first colour at once, and a steady side stays at 0, so it cannot set off
    // the notice in tick.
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
    if (textBlinkMode_ == 1)  // a blink's colours are the caller's effect, shown as they are
        return orSystemText(textBlinkColor_[textPhase_]);
    // Under a blinking background the text keeps one colour instead of being fitted to each
    // background in turn.
    if (bkBlinkMode_ == 1 || hasOwnTextColor())
        return GetTextColor();
    return readableOn(shownBkColor(), GetTextColor());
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

// Two sides started together go 0,0 then 1,1 then 0,0, so the notice comes on every second tick.
// If one starts while the other is at 1, each tick leaves one of them at 1 and the notice comes
// every time.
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
    // ColourLabel marks the widget opaque, so Qt clears nothing beforehand and this fill must
    // cover the whole rectangle.
    painter.fillRect(rect(), shownBkColor());
    drawFrame(&painter);
    // The colour goes into a copy, since changing the widget's own palette here would ask for
    // another repaint.
    QPalette colours = palette();
    colours.setColor(foregroundRole(), shownTextColor());
    // visualAlignment swaps left and right in a right-to-left layout.
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, colours, isEnabled(), text(),
                          foregroundRole());
    if (hasFocus()) {  // a clickable label with the keyboard's focus
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // One pixel in on each side: a 100 by 20 label gets a 98 by 18 focus frame.
        focus.rect = rect().adjusted(1, 1, -1, -1);
        focus.backgroundColor = shownBkColor();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CBlinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Auto-repeat is left out so that a held key presses once.
    if (clickable_ && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        press();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace merix::ui
