/*
 * Turns a resource id or name into a rendered pixmap: a table maps the id to a name, the name
 * becomes a resource path, and the SVG found there is drawn at the wanted size and pixel ratio. An
 * unknown id travels on as an empty name, which loadPicture answers with a null pixmap and
 * pictureSize with an empty size.
 */
#include "controls/pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <utility>

#include "resources/ids.h"

// The resource lives in a static library; naming its initialiser here keeps it linked.
static void initPictureResource() {
    // Q_INIT_RESOURCE must not be used inside a namespace, hence this helper at file scope.
    Q_INIT_RESOURCE(pictures);
}

namespace merix::ui {

namespace {

struct PictureFile {
    int id;
    const char* name;
};

constexpr PictureFile kPictures[] = {
    {kIconId, "icon_128"},
    {bitmap_id::kAboutBanner, "banner_pulse_166"},
    {bitmap_id::kFileBanner, "banner_io_167"},
    {bitmap_id::kMainBanner, "banner_main_168"},
    {bitmap_id::kProfileAutoRun, "profile_auto_run_148"},
    {bitmap_id::kProfileInterruptPositioning, "profile_interrupt_positioning_150"},
    {bitmap_id::kProfileMultiSegment, "profile_multi_segment_162"},
    {bitmap_id::kProfileSpeedControl, "profile_speed_control_151"},
};

QString pathOf(const QString& name) {
    // The static local registers the resource once, before the first path is handed out.
    static const bool initialised = (initPictureResource(), true);
    (void)initialised;
    return QStringLiteral(":/pictures/%1.svg").arg(name);
}

QString nameOf(int resourceId) {
    for (const PictureFile& picture : kPictures)
        if (picture.id == resourceId)
            return QString::fromLatin1(picture.name);
    return {};
}

QPixmap render(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // An empty size asks for the drawing's own size.
    if (logicalSize.isEmpty())
        logicalSize = renderer.defaultSize();
    // The image is made in device pixels: a 100 x 40 drawing at ratio 2 gets 200 x 80 pixels, and
    // setDevicePixelRatio below makes it count as 100 x 40 again.
    QImage image(logicalSize * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved away.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}

}  // namespace

QPixmap loadPicture(const QString& resourceName, qreal devicePixelRatio) {
    if (resourceName.isEmpty() || !QFile::exists(pathOf(resourceName)))
        return {};
    return render(pathOf(resourceName), {}, devicePixelRatio);
}

QPixmap loadPicture(int resourceId, qreal devicePixelRatio) {
    return loadPicture(nameOf(resourceId), devicePixelRatio);
}

QSize pictureSize(int resourceId) {
    const QString name = nameOf(resourceId);
    if (name.isEmpty())
        return {};
    return QSvgRenderer(pathOf(name)).defaultSize();
}

QIcon programIcon() {
    QIcon icon;
    const QString path = pathOf(nameOf(kIconId));
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(render(path, QSize(side, side), 1.0));
    return icon;
}

}  // namespace merix::ui
