// CBlinkLabel: a label with text and background colours of the dialog's choosing, either of which
// can blink between two colours of its own. Text and background share one timer, so the later
// SetTextBlink/SetBkBlink decides the period: speed 0 is 2000 ms, 1 is 1000 ms, 2 is 500 ms, any
// other speed is itself in milliseconds. On every tick after which a blinking phase is 1 the
// label emits blinkNotice with its control id. An invalid QColor stands for the system colour:
// button text for the text colours, button face for the backgrounds.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <array>
#include <cstdint>

#include "controls/colour_label.h"

namespace merix::ui {

class CBlinkLabel : public ColourLabel {
    Q_OBJECT
  public:
    explicit CBlinkLabel(QWidget* parent = nullptr);
    ~CBlinkLabel() override;

    void SetTextBlinkColors(const QColor& first, const QColor& second);
    void SetBkBlinkColors(const QColor& first, const QColor& second);
    // Mode 1 blinks, anything else is steady; either call restarts the shared timer.
    void SetTextBlink(uint32_t mode, int speed);
    void SetBkBlink(uint32_t mode, int speed);

    // What the label paints now. Steady, a text in the system colour is drawn in black or white
    // where that colour does not read on the background (readableOn); a colour the dialog chose,
    // and a blink's colours, are shown as they are.
    QColor shownTextColor() const override;
    QColor shownBkColor() const override;
    // The blink timer's period in ms, 0 while none runs; its id for timer events.
    int blinkPeriod() const { return timer_.isActive() ? period_ : 0; }
    int blinkTimerId() const { return timer_.timerId(); }
    static int blinkPeriodFor(int speed);

    // A label that acts when clicked: the keyboard reaches it with Tab and presses it with Space
    // or Enter, it draws the focus, and assistive technology sees a press action (clicked).
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }
    // Emits clicked when the label is clickable and enabled; false otherwise.
    bool press();

  signals:
    // A tick left the text or the background phase at 1.
    void blinkNotice(int controlId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void restartTimer(uint32_t mode, int speed);
    void tick();

    std::array<QColor, 2> textBlinkColor_, bkBlinkColor_;
    uint32_t textBlinkMode_ = 0, bkBlinkMode_ = 0;
    int textPhase_ = 0, bkPhase_ = 0;
    QBasicTimer timer_;
    int period_ = 0;
    bool clickable_ = false;
};

}  // namespace merix::ui
