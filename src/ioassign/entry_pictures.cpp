/*
 * Draws and measures list entries through two caches shared by every EntryPictures object. paint
 * gathers what the drawing depends on into an EntryLook and copies the picture stored under it;
 * when there is none, the base delegate draws into a pixmap, which is shown and then stored.
 * sizeHint works the same way with an EntryMeasure and a size. Entries that are not plain text go
 * straight to the base delegate in both. The caches take no lock, so both methods belong on the
 * GUI thread.
 */
#include "ioassign/entry_pictures.h"

#include <QAbstractItemView>
#include <QCache>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <memory>

namespace merix::io {

namespace {

// Everything the style's drawing of a plain text entry depends on.
struct EntryLook {
    QString text;
    QFont font;  // compared as a font: its key as text, built at each paint, cost more
    QSize size;
    int state = 0;
    int features = 0;
    int alignment = 0;
    int elide = 0;
    int direction = 0;
    int position = 0;
    // The same entry on a screen of another scale needs a picture with other pixel dimensions.
    qreal pixelRatio = 1;
    const QStyle* style = nullptr;
    std::array<QRgb, QPalette::NColorRoles> colours{};
    bool operator==(const EntryLook&) const = default;
};

size_t qHash(const EntryLook& look, size_t seed = 0) {
    // The font, the features and the other fields left out here are settled by operator==: looks
    // that differ only there share a hash, not a picture.
    seed = qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.state);
    return qHashRange(look.colours.begin(), look.colours.end(), seed);
}

// Pictures of entries, shared by every list that paints from them; the least recently used go
// first once they hold more than this many KiB.
constexpr int kPicturesKiB = 1024;

QCache<EntryLook, QPixmap>& pictures() {
    // Costs are given in KiB, so the limit bounds memory and not the number of pictures. The cache
    // owns the pixmaps and deletes those it drops.
    static QCache<EntryLook, QPixmap> cache(kPicturesKiB);
    return cache;
}

// An entry's size by everything the style measures it by.
struct EntryMeasure {
    QString text;
    QFont font;
    int features = 0;
    QSize decoration;
    const QStyle* style = nullptr;
    bool operator==(const EntryMeasure&) const = default;
};

size_t qHash(const EntryMeasure& measure, size_t seed = 0) {
    return qHashMulti(seed, measure.text, measure.font, measure.features);
}

QCache<EntryMeasure, QSize>& sizes() {
    // Sizes go in at the default cost of 1, so this limit means 512 entries.
    static QCache<EntryMeasure, QSize> cache(512);
    return cache;
}

bool isPlainText(const QStyleOptionViewItem& entry) {
    // The widget is required because both callers go on to read its style.
    return entry.icon.isNull() && entry.widget &&
           !(entry.features &
             (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration));
}

QPalette::ColorGroup groupOf(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

void EntryPictures::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem entry = option;
    initStyleOption(&entry, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(entry.widget);
    const QWidget* viewport = view ? view->viewport() : nullptr;
    const QPalette::ColorGroup group = groupOf(entry);
    // The picture starts as the viewport under the entry: its base, which must be plain.
    const QBrush base =
        viewport ? viewport->palette().brush(group, viewport->backgroundRole()) : QBrush();
    const bool plain = viewport && viewport->autoFillBackground() &&
                       base.style() == Qt::SolidPattern && isPlainText(entry) &&
                       entry.backgroundBrush.style() == Qt::NoBrush && entry.rect.isValid() &&
                       painter->worldTransform().isIdentity();
    if (!plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    EntryLook look;
    look.text = entry.text;
    look.font = entry.font;
    look.size = entry.rect.size();
    look.state = static_cast<int>(entry.state);
    look.features = static_cast<int>(entry.features);
    look.alignment = static_cast<int>(entry.displayAlignment);
    look.elide = static_cast<int>(entry.textElideMode);
    look.direction = static_cast<int>(entry.direction);
    look.position = static_cast<int>(entry.viewItemPosition);
    look.pixelRatio = painter->device()->devicePixelRatio();
    look.style = entry.widget->style();
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        look.colours[static_cast<std::size_t>(role)] =
            entry.palette.color(group, static_cast<QPalette::ColorRole>(role)).rgba();
    // The picture is filled with this colour, which may differ from the entry palette's Base, so
    // it has to be part of the key.
    look.colours[QPalette::Base] = base.color().rgba();  // the viewport's own

    if (const QPixmap* picture = pictures().object(look)) {
        painter->drawPixmap(entry.rect.topLeft(), *picture);
        return;
    }
    // Allocated in device pixels but drawn in logical ones: a 200 x 20 entry at ratio 2 gets 400 x
    // 40 pixels.
    auto picture = std::make_unique<QPixmap>(entry.rect.size() * look.pixelRatio);
    picture->setDevicePixelRatio(look.pixelRatio);
    picture->fill(base.color());
    {
        // The inner block ends this painter before the pixmap is used as a source below.
        QPainter drawn(picture.get());
        drawn.setRenderHints(painter->renderHints());
        QStyleOptionViewItem at = option;
        // The picture holds the entry alone, so the entry is drawn at its origin wherever it
        // stands in the list.
        at.rect.moveTopLeft(QPoint(0, 0));
        QStyledItemDelegate::paint(&drawn, at, index);
    }
    // Drawn before the insert, which takes ownership and deletes at once a picture that costs more
    // than the whole cache.
    painter->drawPixmap(entry.rect.topLeft(), *picture);
    // 400 x 40 pixels of 4 bytes cost 62 KiB; a tiny picture still costs 1, so that none is free.
    const int kib = std::max<qsizetype>(1, picture->width() * picture->height() * 4 / 1024);
    pictures().insert(look, picture.release(), kib);
}

QSize EntryPictures::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem entry = option;
    initStyleOption(&entry, index);
    // The height of wrapped text depends on the width available, which the key does not hold, and
    // a size given by the model takes precedence over a measured one.
    if (!isPlainText(entry) || (entry.features & QStyleOptionViewItem::WrapText) ||
        index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const EntryMeasure measure{entry.text, entry.font, static_cast<int>(entry.features),
                               entry.decorationSize, entry.widget->style()};
    if (const QSize* size = sizes().object(measure))
        return *size;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    sizes().insert(measure, new QSize(size));
    return size;
}

}  // namespace merix::io
