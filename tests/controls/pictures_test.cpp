#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <set>
#include <thread>
#include <vector>

#include "controls/pictures.h"

namespace merix::ui {
namespace {

TEST(Pictures, EachIdHasItsPictureAtItsOwnSize) {
    const struct {
        int id;
        QSize size;
    } pictures[] = {{128, {256, 256}}, {166, {780, 66}}, {167, {780, 66}}, {168, {704, 62}}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(pictureSize(p.id), p.size);
        const QPixmap picture = loadPicture(p.id);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), p.size);
        // Drawn, not blank: the top-left and the middle differ.
        const QImage image = picture.toImage();
        // A pixmap filled with one colour would pass the size checks, so two points are compared.
        EXPECT_NE(image.pixelColor(0, 0),
                  image.pixelColor(p.size.width() / 2, p.size.height() / 2));
    }
    // An unknown id or name is reported by a null pixmap or an empty size, which callers have to
    // test for.
    EXPECT_TRUE(loadPicture(149).isNull());
    EXPECT_TRUE(loadPicture(QStringLiteral("nothing")).isNull());
    EXPECT_TRUE(pictureSize(4711).isEmpty());
}

TEST(Pictures, RenderedAtTheDevicePixelRatioForHighDensityScreens) {
    const QPixmap dense = loadPicture(166, 2.0);
    EXPECT_EQ(dense.size(), QSize(1560, 132));  // device pixels
    EXPECT_DOUBLE_EQ(dense.devicePixelRatio(), 2.0);
    EXPECT_EQ(dense.deviceIndependentSize().toSize(), QSize(780, 66));
}

// A picture is rendered once per size and ratio: the same pixmap (one cache key) comes back for
// the same request, a distinct one, of its own size, for another ratio, by id and by name alike.
TEST(Pictures, EachSizeIsRenderedOnceAndSharedFromThenOn) {
    struct Request {
        qreal ratio;
        QSize devicePixels;
    };
    std::vector<qint64> keys;
    for (const Request& r :
         {Request{1.0, {780, 66}}, Request{2.0, {1560, 132}}, Request{1.5, {1170, 99}}}) {
        SCOPED_TRACE(r.ratio);
        const QPixmap first = loadPicture(166, r.ratio);
        const QPixmap again = loadPicture(QStringLiteral("banner_pulse_166"), r.ratio);
        EXPECT_EQ(first.size(), r.devicePixels);
        EXPECT_EQ(again.cacheKey(), first.cacheKey());
        keys.push_back(first.cacheKey());
    }
    EXPECT_EQ(std::set<qint64>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_NE(loadPicture(167).cacheKey(), loadPicture(166).cacheKey());
    EXPECT_EQ(programIcon().pixmap(32, 32).cacheKey(), programIcon().pixmap(32, 32).cacheKey());
    // The icon is drawn on request; the window system, which takes every size offered when the
    // window gets its icon, is offered the window-icon sizes only.
    EXPECT_EQ(programIcon().availableSizes(),
              (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
    EXPECT_TRUE(loadPicture(QStringLiteral("nothing"), 2.0).isNull());
}

TEST(Pictures, TheProgramIconComesInTheUsualSizes) {
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    // A QIcon made of pixmaps scales down but not up, so the request for 256 needs a picture at
    // least that large.
    for (int side : {16, 32, 48, 256})
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side)) << side;
}

PreparedPictures renderedOnAnotherThread(std::vector<int> ids, qreal ratio) {
    PreparedPictures prepared;
    std::thread([&] { prepared = renderAhead(ids, ratio); }).join();
    return prepared;
}

// Pictures drawn on another thread are the GUI thread's drawings, pixel for pixel, and once
// adopted they are what loadPicture and the icon hand out; what the cache holds already stays.
TEST(Pictures, DrawnAheadOnAnotherThreadAndAdoptedUnderTheirOwnKeys) {
    const QImage drawnHere = loadPicture(167, 3.0).toImage();
    const qint64 heldKey = loadPicture(167, 3.0).cacheKey();
    PreparedPictures again = renderedOnAnotherThread({167}, 3.0);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].image.convertToFormat(drawnHere.format()), drawnHere);
    adoptPictures(std::move(again));
    EXPECT_EQ(loadPicture(167, 3.0).cacheKey(), heldKey);

    // Unknown ids and pictures with captions (texts of the language file) are left out; the
    // icon comes in the sizes it offers, at ratio 1.
    PreparedPictures prepared = renderedOnAnotherThread({168, 128, 148, 4711}, 2.5);
    std::vector<QSize> sizes;
    for (const PreparedPicture& p : prepared)
        sizes.push_back(p.image.size());
    EXPECT_EQ(sizes, (std::vector<QSize>{{1760, 155}, {16, 16}, {24, 24}, {32, 32}, {48, 48}}));
    // Marked, so that a hand-out shows whether it is the adopted drawing.
    for (PreparedPicture& p : prepared)
        p.image.fill(Qt::magenta);
    adoptPictures(std::move(prepared));
    EXPECT_EQ(loadPicture(168, 2.5).toImage().pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_EQ(programIcon().pixmap(24, 24).toImage().pixelColor(5, 5), QColor(Qt::magenta));
}

}  // namespace
}  // namespace merix::ui
