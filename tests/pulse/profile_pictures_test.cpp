// The speed curves of the pulse profile dialog: each run mode's drawing at its own size, in the
// curve's dark blue, the interrupt positioning one with its red interrupt mark; its captions in
// the language of the language file, the built-in Chinese ones exactly as drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "app/text_service.h"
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

TEST(ProfilePictures, CaptionsSpeakTheInterfaceLanguage) {
    const QColor curve(0x31, 0x30, 0x9C);
    const std::pair<int, const char*> drawings[] = {
        {148, "profile_auto_run_148"},
        {150, "profile_interrupt_positioning_150"},
        {162, "profile_multi_segment_162"},
        {151, "profile_speed_control_151"},
    };
    for (const auto& [id, name] : drawings) {
        SCOPED_TRACE(id);
        setLanguagePath({});
        const QImage chinese = loadPicture(id).toImage();
        // The drawing as it stands carries the built-in texts.
        QImage drawn(chinese.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            QSvgRenderer(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name)))
                .render(&painter);
        }
        EXPECT_EQ(chinese, drawn.convertToFormat(chinese.format()));

        setLanguagePath(MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en");
        const QImage english = loadPicture(id).toImage();
        setLanguagePath({});
        EXPECT_NE(english, chinese);
        EXPECT_EQ(pixelsOf(english, curve), pixelsOf(chinese, curve)) << "only the captions";
    }
}

}  // namespace
}  // namespace merix::ui
