// CStaticExt: a plain coloured label. Its area is painted in the background colour (initially the
// system window colour), its text in the text colour (initially the system window-text colour)
// on the glyph background colour, which follows the background while it is unset (an invalid
// QColor, the initial value). The setters return the previous value and repaint.
#pragma once

#include <QColor>

#include "controls/colour_label.h"

namespace merix::ui {

class CStaticExt : public ColourLabel {
    Q_OBJECT
  public:
    explicit CStaticExt(QWidget* parent = nullptr);

    QColor SetTextBkColor(const QColor& colour);  // invalid: the background colour
    QColor GetTextBkColor() const;                // invalid while it follows the background

    // The colour painted behind the glyphs, and the text's: its colour where that reads on the
    // glyph background, else black or white (readableOn).
    QColor shownTextBkColor() const;
    QColor shownTextColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor textBkColor_;
};

}  // namespace merix::ui
