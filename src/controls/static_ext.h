// CStaticExt: a plain coloured label. Its area is painted in the background colour (initially the
// system window colour), its text in the text colour (initially the system window-text colour)
// on the glyph background colour, which follows the background while it is unset (an invalid
// QColor, the initial value). The setters return the previous value and repaint.
#pragma once

#include <QColor>
#include <QLabel>

namespace merix::ui {

class CStaticExt : public QLabel {
    Q_OBJECT
  public:
    explicit CStaticExt(QWidget* parent = nullptr);

    QColor SetBkColor(const QColor& colour);
    QColor SetTextBkColor(const QColor& colour);  // invalid: the background colour
    QColor SetTextColor(const QColor& colour);
    QColor GetBkColor() const;
    QColor GetTextBkColor() const;  // invalid while it follows the background
    QColor GetTextColor() const;

    // The colour painted behind the glyphs, and the text's: its colour where that reads on the
    // glyph background, else black or white (readableOn).
    QColor shownTextBkColor() const;
    QColor shownTextColor() const;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QColor bkColor_, textBkColor_, textColor_;  // bk and text invalid: the system colour
};

}  // namespace merix::ui
