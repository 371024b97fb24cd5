// The speed curves of the pulse profile dialog: each run mode's drawing at its own size, in the
// curve's dark blue, the interrupt positioning one with its red interrupt mark.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/pictures.h"

namespace merix::ui {
namespace {

int pixelsOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

TEST(ProfilePictures, EachRunModeHasItsCurve) {
    const QColor curve(0x31, 0x30, 0x9C), red(0xFF, 0, 0);
    for (int id : {148, 150, 162, 151}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pictureSize(id), QSize(425, 283));
        const QImage image = loadPicture(id).toImage();
        ASSERT_EQ(image.size(), QSize(425, 283));
        EXPECT_EQ(image.pixelColor(2, 140), QColor(Qt::white));
        EXPECT_GT(pixelsOf(image, curve), 200);
        EXPECT_EQ(pixelsOf(image, red) > 50, id == 150);
    }
}

}  // namespace
}  // namespace merix::ui
