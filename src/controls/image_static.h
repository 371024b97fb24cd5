// CImageStatic: a static whose area shows a picture of the program's resources, stretched over the
// whole area without the picture's last row and column, with its caption drawn on top (one line,
// horizontally centred; vertically centred when the label's alignment says so). Without a
// picture the area is the system's button face. Loading does not repaint; the next paint shows
// the new picture. A picture loaded by id or name is rendered again when the palette or the
// screen density changes. In natural-size mode (banners) the picture is drawn unscaled from the
// top-left corner instead, clipped to the area; an area wider than the picture shows the
// picture's right half at its right edge and the picture's middle column stretched between. A
// banner or pulse profile picture loaded by id gives the control the accessible name and
// description of what it shows (messages 1334..1341), again whenever its dialog is localized.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

class QPainter;

namespace merix {
class TextService;
}

namespace merix::ui {

class CImageStatic : public QLabel {
    Q_OBJECT
  public:
    explicit CImageStatic(QWidget* parent = nullptr);

    // False when there is no such picture; the old one stays then.
    bool LoadBitmap(int resourceId);
    bool LoadBitmap(const QString& resourceName);
    void SetBitmap(const QPixmap& bitmap);
    // The accessible name and description of the picture loaded by id, in `texts`' language.
    void describe(const TextService& texts);
    void setNaturalSize(bool natural) { naturalSize_ = natural; }
    bool naturalSize() const { return naturalSize_; }

    int resourceId() const { return resourceId_; }  // -1 when loaded by name
    const QString& resourceName() const { return resourceName_; }
    const QPixmap& bitmap() const { return bitmap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool reload();
    void drawNaturalSize(QPainter& painter) const;
    void drawStretched(QPainter& painter) const;
    void paintStretched(QPainter& painter);

    struct StretchKey {
        qint64 picture = 0;
        QSize size;
        qreal ratio = 0;
        bool operator==(const StretchKey&) const = default;
    };

    QPixmap bitmap_;
    int resourceId_ = -1;
    QString resourceName_;
    bool fromResources_ = false;
    bool naturalSize_ = false;  // bitmap_ is the loaded picture, not one set from outside
    QPixmap stretched_;         // bitmap_ stretched over the area, for stretchKey_
    StretchKey stretchKey_;
};

}  // namespace merix::ui
