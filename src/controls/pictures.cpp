#include "controls/pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QSvgRenderer>
#include <future>
#include <utility>
#include <vector>

#include "app/text_service.h"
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

// A drawing's captions: each <text id="caption-ID"> (or "caption-ID-N") shows the text of
// message ID (its "%1" replaced by N), so the language file names them; the drawings carry the
// built-in texts, which the Chinese interface shows as drawn.
struct Drawing {
    QString svg;
    struct Caption {
        qsizetype start, length;  // of the text between the element's tags
        int messageId;
        QString number;
    };
    std::vector<Caption> captions;
};

constexpr const char* kCaptionStart = "<text id=\"caption-";

const Drawing& drawing(const QString& path) {
    static auto* drawings = new QHash<QString, Drawing>;
    if (const auto found = drawings->constFind(path); found != drawings->constEnd())
        return *found;
    Drawing d;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        d.svg = QString::fromUtf8(file.readAll());
    if (!d.svg.contains(QLatin1String(kCaptionStart)))
        return *drawings->insert(path, std::move(d));  // banners and icon: no expression needed
    static const QRegularExpression caption(
        QStringLiteral(R"(<text id="caption-(\d+)(?:-(\d+))?"[^>]*>([^<]*)</text>)"));
    for (auto it = caption.globalMatch(d.svg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        d.captions.push_back(
            {m.capturedStart(3), m.capturedLength(3), m.captured(1).toInt(), m.captured(2)});
    }
    return *drawings->insert(path, std::move(d));
}

// The caption texts of the drawing in the interface language, in document order.
QStringList captionTexts(const Drawing& d) {
    QStringList texts;
    for (const Drawing::Caption& c : d.captions)
        texts.push_back(QString::fromStdString(loadMessage(c.messageId))
                            .replace(QStringLiteral("%1"), c.number));
    return texts;
}

QByteArray localizedSvg(const Drawing& d, const QStringList& texts) {
    QString svg = d.svg;
    for (std::size_t i = d.captions.size(); i-- > 0;)  // from the end: earlier places hold
        svg.replace(d.captions[i].start, d.captions[i].length,
                    texts[static_cast<qsizetype>(i)].toHtmlEscaped());
    return svg.toUtf8();
}

// Any thread may draw an image; a pixmap is the GUI thread's.
QImage renderImage(const QByteArray& svg, QSize logicalSize, qreal devicePixelRatio) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    if (logicalSize.isEmpty())
        logicalSize = renderer.defaultSize();
    QImage image(logicalSize * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap renderAfresh(const QByteArray& svg, QSize logicalSize, qreal devicePixelRatio) {
    QImage image = renderImage(svg, logicalSize, devicePixelRatio);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(image));
}

// Each picture is rendered once per size, density and caption texts and shared from then on (a
// pixmap is shared implicitly, so a copy costs nothing); the drawings are few and never change
// while the program runs. A null result is kept too, so that a broken drawing is not parsed
// again.
struct RenderKey {
    QString path;
    QSize size;
    qreal ratio;
    QStringList captions;
    bool operator==(const RenderKey&) const = default;
};

size_t qHash(const RenderKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.path, key.size.width(), key.size.height(), key.ratio, key.captions);
}

// Lives as long as the process: pixmaps must not be freed after the application object.
QHash<RenderKey, QPixmap>& renderedPictures() {
    static auto* rendered = new QHash<RenderKey, QPixmap>;
    return *rendered;
}

// Pictures being drawn on another thread (drawAhead), taken into the cache at the first miss.
std::future<PreparedPictures>& picturesDrawnAhead() {
    static auto* pending = new std::future<PreparedPictures>;
    return *pending;
}

void takePicturesDrawnAhead() {
    if (std::future<PreparedPictures>& pending = picturesDrawnAhead(); pending.valid())
        adoptPictures(pending.get());
}

QPixmap render(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    const Drawing& d = drawing(path);
    const RenderKey key{path, logicalSize, devicePixelRatio, captionTexts(d)};
    QHash<RenderKey, QPixmap>& rendered = renderedPictures();
    if (const auto found = rendered.constFind(key); found != rendered.constEnd())
        return *found;
    if (picturesDrawnAhead().valid()) {
        takePicturesDrawnAhead();
        if (const auto found = rendered.constFind(key); found != rendered.constEnd())
            return *found;
    }
    return *rendered.insert(
        key, renderAfresh(localizedSvg(d, key.captions), logicalSize, devicePixelRatio));
}

QSize defaultSize(const QString& path) {
    static auto* sizes = new QHash<QString, QSize>;
    if (const auto found = sizes->constFind(path); found != sizes->constEnd())
        return *found;
    return *sizes->insert(path, QSvgRenderer(path).defaultSize());
}

}  // namespace

QPixmap loadPicture(const QString& resourceName, qreal devicePixelRatio) {
    if (resourceName.isEmpty())
        return {};
    const QString path = pathOf(resourceName);
    return render(path, {}, devicePixelRatio);
}

QPixmap loadPicture(int resourceId, qreal devicePixelRatio) {
    return loadPicture(nameOf(resourceId), devicePixelRatio);
}

QSize pictureSize(int resourceId) {
    const QString name = nameOf(resourceId);
    if (name.isEmpty())
        return {};
    return defaultSize(pathOf(name));
}

namespace {

const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}};

// The icon drawn at the size asked for, when it is asked for. The window system is offered the
// usual window-icon sizes only: it takes a pixmap of every size offered when the icon is set, and
// rendering and sending 128 and 256 pixels would cost the start-up for what no frame shows.
class PictureIconEngine : public QIconEngine {
  public:
    explicit PictureIconEngine(QString path) : path_(std::move(path)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return render(path_, size, 1.0);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        return render(path_, size, scale);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return kIconSizes; }
    QString key() const override { return QStringLiteral("merix-picture"); }
    QIconEngine* clone() const override { return new PictureIconEngine(path_); }

  private:
    QString path_;
};

}  // namespace

QIcon programIcon() {
    return QIcon(new PictureIconEngine(pathOf(nameOf(kIconId))));
}

PreparedPictures renderAhead(std::span<const int> resourceIds, qreal devicePixelRatio) {
    PreparedPictures prepared;
    for (int id : resourceIds) {
        const QString name = nameOf(id);
        if (name.isEmpty())
            continue;
        const QString path = pathOf(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray svg = file.readAll();
        if (svg.contains(kCaptionStart))
            continue;  // its captions are messages: drawn on the GUI thread, in the language
        const QList<QSize> sizes = id == kIconId ? kIconSizes : QList<QSize>{QSize()};
        for (const QSize& size : sizes) {
            // The icon engine draws at ratio 1 whatever the screen; see PictureIconEngine.
            const qreal ratio = id == kIconId ? 1.0 : devicePixelRatio;
            prepared.push_back({path, size, ratio, renderImage(svg, size, ratio)});
        }
    }
    return prepared;
}

void adoptPictures(PreparedPictures pictures) {
    QHash<RenderKey, QPixmap>& rendered = renderedPictures();
    for (PreparedPicture& picture : pictures) {
        const RenderKey key{picture.path, picture.size, picture.devicePixelRatio, {}};
        if (rendered.contains(key))
            continue;
        rendered.insert(
            key, picture.image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(picture.image)));
    }
}

void drawAhead(std::vector<int> resourceIds, qreal devicePixelRatio) {
    takePicturesDrawnAhead();
    static const bool waitsAtExit = (qAddPostRoutine([] {
                                         if (picturesDrawnAhead().valid())
                                             picturesDrawnAhead().wait();
                                     }),
                                     true);
    (void)waitsAtExit;
    picturesDrawnAhead() =
        std::async(std::launch::async, [ids = std::move(resourceIds), devicePixelRatio] {
            return renderAhead(ids, devicePixelRatio);
        });
}

}  // namespace merix::ui
