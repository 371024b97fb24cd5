/*
 * Checks that pictures looked up by id have their own size and visible content, that unknown ones
 * come back empty, and that dense screens and the program icon are served.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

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

TEST(Pictures, TheProgramIconComesInTheUsualSizes) {
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    // A QIcon made of pixmaps scales down but not up, so the request for 256 needs a picture at
    // least that large.
    for (int side : {16, 32, 48, 256})
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side)) << side;
}

}  // namespace
}  // namespace merix::ui
