// ColourLabel: the colour behaviour the program's labels share (CBlinkLabel, CStaticExt): a text
// colour and a background colour of the dialog's choosing, each an invalid QColor while it is the
// system colour the kind of label starts with, and a click signal. The setters return the
// previous colour and repaint.
#pragma once

#include <QColor>
#include <QLabel>

namespace merix::ui {

class ColourLabel : public QLabel {
    Q_OBJECT
  public:
    // The system colour a label shows for an unset colour, looked up when it is painted.
    using SystemColour = QColor (*)();

    QColor SetTextColor(const QColor& colour);
    QColor SetBkColor(const QColor& colour);
    QColor GetTextColor() const;
    QColor GetBkColor() const;

    // What the label paints now; a blinking label paints its blink colours instead.
    virtual QColor shownTextColor() const { return GetTextColor(); }
    virtual QColor shownBkColor() const { return GetBkColor(); }

  signals:
    void clicked();

  protected:
    ColourLabel(QWidget* parent, SystemColour systemText, SystemColour systemBackground);
    void mouseReleaseEvent(QMouseEvent* event) override;
    // `colour`, or the label's system text or background colour when it is invalid.
    QColor orSystemText(const QColor& colour) const;
    QColor orSystemBackground(const QColor& colour) const;
    // The dialog chose the text colour (it is not the system colour).
    bool hasOwnTextColor() const { return textColor_.isValid(); }

  private:
    SystemColour systemText_, systemBackground_;
    QColor textColor_, bkColor_;  // invalid: the system colour
};

}  // namespace merix::ui
