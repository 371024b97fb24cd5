#include "controls/image_static.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "app/text_service.h"
#include "controls/pictures.h"
#include "controls/system_colours.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::ui {

namespace {

// What a picture shows, for a screen reader: its name and description by message id.
struct PictureTexts {
    int id, name, description;
};
constexpr PictureTexts kPictureTexts[] = {
    {bitmap_id::kPulseBanner, msg::kPulseBannerName, msg::kBannerDescription},
    {bitmap_id::kIoBanner, msg::kIoBannerName, msg::kBannerDescription},
    {bitmap_id::kProfileAutoRun, msg::kProfilePictureName, msg::kAutoRunPictureDescription},
    {bitmap_id::kProfileInterruptPositioning, msg::kProfilePictureName,
     msg::kInterruptPictureDescription},
    {bitmap_id::kProfileMultiSegment, msg::kProfilePictureName,
     msg::kMultiSegmentPictureDescription},
    {bitmap_id::kProfileSpeedControl, msg::kProfilePictureName,
     msg::kSpeedControlPictureDescription},
};

}  // namespace

CImageStatic::CImageStatic(QWidget* parent) : QLabel(parent) {}

bool CImageStatic::LoadBitmap(int resourceId) {
    // The request is kept even if loading fails, so a later reload tries the same picture again.
    resourceId_ = resourceId;
    resourceName_.clear();
    return reload();
}

bool CImageStatic::LoadBitmap(const QString& resourceName) {
    resourceId_ = -1;
    resourceName_ = resourceName;
    return reload();
}

void CImageStatic::SetBitmap(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    fromResources_ = false;
}

bool CImageStatic::reload() {
    const qreal ratio = devicePixelRatioF();
    QPixmap loaded = resourceId_ > 0            ? loadPicture(resourceId_, ratio)
                     : !resourceName_.isEmpty() ? loadPicture(resourceName_, ratio)
                                                : QPixmap();
    if (loaded.isNull())
        return false;
    bitmap_ = std::move(loaded);
    fromResources_ = true;
    describe(textService());
    return true;
}

void CImageStatic::describe(const TextService& texts) {
    for (const PictureTexts& shown : kPictureTexts) {
        if (shown.id == resourceId_) {
            setAccessibleName(QString::fromStdString(texts.loadMessage(shown.name)));
            setAccessibleDescription(QString::fromStdString(texts.loadMessage(shown.description)));
        }
    }
}

void CImageStatic::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        reload();
    QLabel::changeEvent(event);
}

void CImageStatic::drawNaturalSize(QPainter& painter) const {
    painter.fillRect(rect(), system_colour::buttonFace());
    const qreal ratio = bitmap_.devicePixelRatio();
    const qreal pictureWidth = bitmap_.width() / ratio, pictureHeight = bitmap_.height() / ratio;
    if (width() <= pictureWidth) {
        painter.drawPixmap(0, 0, bitmap_);
        return;
    }
    // An area wider than the picture: its left half at the left, its right half (the title) at
    // the right edge, and its middle column drawn across the gap between.
    const qreal half = std::floor(pictureWidth / 2);
    const qreal gap = width() - pictureWidth;
    painter.drawPixmap(QRectF(0, 0, half, pictureHeight), bitmap_,
                       QRectF(0, 0, half * ratio, bitmap_.height()));
    painter.drawPixmap(QRectF(half, 0, gap, pictureHeight), bitmap_,
                       QRectF(half * ratio, 0, ratio, bitmap_.height()));
    painter.drawPixmap(QRectF(half + gap, 0, pictureWidth - half, pictureHeight), bitmap_,
                       QRectF(half * ratio, 0, bitmap_.width() - half * ratio, bitmap_.height()));
}

// Source in device pixels: the picture without its last row and column, stretched without
// smoothing, pixel for pixel as the original controls do.
void CImageStatic::drawStretched(QPainter& painter) const {
    const qreal ratio = bitmap_.devicePixelRatio();
    const QRectF source(0, 0, bitmap_.width() - ratio, bitmap_.height() - ratio);
    painter.drawPixmap(QRectF(rect()), bitmap_, source);
}

// Scaling is the dear part of a paint, so the stretched picture is kept for the area's size and
// density. Stretched over nothing (transparent), each of its pixels is the scaled picture's own,
// and drawing it unscaled blends the very same pixels; at a fractional density the area may
// start between two device pixels, where only drawing it directly gives the same pixels.
void CImageStatic::paintStretched(QPainter& painter) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        drawStretched(painter);
        return;
    }
    const StretchKey key{bitmap_.cacheKey(), size(), ratio};
    if (key != stretchKey_) {
        QImage image(size() * static_cast<int>(ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter onto(&image);
        drawStretched(onto);
        onto.end();
        stretched_ = QPixmap::fromImage(std::move(image));
        stretchKey_ = key;
    }
    painter.drawPixmap(0, 0, stretched_);
}

void CImageStatic::paintEvent(QPaintEvent*) {
    if (fromResources_ && !qFuzzyCompare(bitmap_.devicePixelRatio(), devicePixelRatioF()))
        reload();  // moved to a screen of another density
    QPainter painter(this);
    if (bitmap_.isNull())
        painter.fillRect(rect(), system_colour::buttonFace());
    else if (naturalSize_)
        drawNaturalSize(painter);
    else
        paintStretched(painter);
    if (text().isEmpty())
        return;
    const Qt::Alignment vertical = alignment() & Qt::AlignVCenter ? Qt::AlignVCenter : Qt::AlignTop;
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(
        rect(), int(Qt::AlignHCenter | vertical) | Qt::TextSingleLine | Qt::TextDontClip, text());
}

}  // namespace merix::ui
