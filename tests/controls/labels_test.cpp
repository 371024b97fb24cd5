#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QtTest>
#include <optional>

#include "app/text_service.h"
#include "controls/blink_label.h"
#include "controls/dialog_builder.h"
#include "controls/image_static.h"
#include "controls/label_colours.h"
#include "controls/static_ext.h"
#include "controls/system_colours.h"
#include "resources/message_ids.h"
#include "support/widget_test.h"

namespace merix::ui {
namespace {

const QColor kRed(255, 55, 55), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kBlack(0, 0, 0);

// System colours that no default could be mistaken for.
class SystemColours : public ::testing::Test {
  protected:
    // The old palette is saved before the change. The fixture is constructed before the test body
    // runs, so labels created there see the new colours from the start.
    SystemColours() : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
        palette.setColor(QPalette::ButtonText, QColor(0x65, 0x43, 0x21));
        palette.setColor(QPalette::Base, QColor(0xab, 0xcd, 0xef));
        palette.setColor(QPalette::Text, QColor(0x01, 0x02, 0x03));
        QApplication::setPalette(palette);
    }
    // The palette belongs to the whole application; left changed, it would leak into later tests
    // in the same process.
    ~SystemColours() override { QApplication::setPalette(saved_); }

    // grab() renders the widget even while it is hidden. Image and widget coordinates agree at a
    // device pixel ratio of 1.
    static QColor pixel(QWidget& widget, QPoint at) {
        return widget.grab().toImage().pixelColor(at);
    }
    // Matches exactly, so blended pixels at the edges of letters or scaled areas do not count.
    static bool contains(const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

  private:
    QPalette saved_;
};

using BlinkLabel = SystemColours;

TEST(Contrast, RatiosAndTheReadableChoice) {
    const QColor black(0, 0, 0), white(255, 255, 255);
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(white, black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(kRed, kRed), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(kRed, white), 3.59, 0.01);  // white on the "不同" red is not enough
    struct Case {
        QColor background, preferred, expected;
    };
    const Case cases[] = {
        {kGreen, black, black},                    // readable already: kept
        {kGreen, white, black},                    // a dark theme's text on green
        {kRed, white, black},                      //
        {QColor(160, 160, 160), white, black},     // the grey of a stopped PLC
        {QColor(0x35, 0x35, 0x35), white, white},  // a dark theme's own face and text
        {QColor(0x35, 0x35, 0x35), QColor(0x40, 0x40, 0x40), white},
        {kBlue, QColor(0x10, 0x10, 0x60), white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background.name().toStdString() + " " + c.preferred.name().toStdString());
        EXPECT_EQ(readableOn(c.background, c.preferred), c.expected);
    }
}

// The fixed colours of the state labels read under a light and a dark theme: every text that
// is painted on them keeps 4.5:1, and a label on the theme's own face keeps the theme's text.
TEST_F(BlinkLabel, FixedColoursReadUnderLightAndDarkPalettes) {
    const QPalette saved = QApplication::palette();
    const QPalette dark = test::darkPalette(saved);
    QPalette light = saved;
    for (auto role : {QPalette::Window, QPalette::Button})
        light.setColor(role, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::Base, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        light.setColor(role, Qt::black);

    struct Label {
        const char* what;
        QColor background;
        std::optional<QColor> text;  // none: the theme's
    };
    const Label labels[] = {
        {"相同/连接", kGreen, std::nullopt},
        {"相同 in black", kGreen, kBlack},
        {"不同", kRed, kWhite},
        {"stopped", QColor(160, 160, 160), std::nullopt},
        {"face", QColor(), std::nullopt},
    };
    for (const QPalette& palette : {light, dark}) {
        QApplication::setPalette(palette);
        for (const Label& l : labels) {
            SCOPED_TRACE(std::string(l.what) + (&palette == &dark ? " dark" : " light"));
            CBlinkLabel blink;
            CStaticExt plain;
            blink.SetBkColor(l.background);
            plain.SetBkColor(l.background.isValid() ? l.background : palette.color(QPalette::Base));
            if (l.text) {
                blink.SetTextColor(*l.text);
                plain.SetTextColor(*l.text);
            }
            if (l.text) {  // a colour the dialog chose is shown as it is (white on 不同's red)
                EXPECT_EQ(blink.shownTextColor(), *l.text);
                EXPECT_EQ(plain.shownTextColor(), *l.text);
            } else {  // the theme's text colour reads on the fixed background
                EXPECT_GE(contrastRatio(blink.shownBkColor(), blink.shownTextColor()),
                          kReadableContrast);
                EXPECT_GE(contrastRatio(plain.shownTextBkColor(), plain.shownTextColor()),
                          kReadableContrast);
            }
            if (!l.background.isValid()) {  // nothing fixed: the theme's colours as they are
                EXPECT_EQ(blink.shownTextColor(), palette.color(QPalette::ButtonText));
                EXPECT_EQ(plain.shownTextColor(), palette.color(QPalette::Text));
            }
            // What is painted is what is reported: the glyphs are in the readable colour.
            blink.setText("MMMMMMMM");
            blink.resize(80, 20);
            QFont bold = blink.font();
            bold.setPixelSize(18);
            bold.setBold(true);
            blink.setFont(bold);
            EXPECT_TRUE(contains(blink.grab().toImage(), blink.shownTextColor()));
        }
    }
    QApplication::setPalette(saved);
}

TEST_F(BlinkLabel, ColoursStartAsAndFallBackOnTheSystemsButtonColours) {
    CBlinkLabel label;
    label.resize(40, 16);
    // Compared with the lookup function here and with the literal below, so label and lookup are
    // both tied to the palette.
    EXPECT_EQ(label.GetTextColor(), system_colour::buttonText());
    EXPECT_EQ(label.GetBkColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(label.GetTextColor(), QColor(0x65, 0x43, 0x21));

    label.SetBkColor(kGreen);
    label.SetTextColor(kBlack);
    EXPECT_EQ(label.GetBkColor(), kGreen);
    EXPECT_EQ(pixel(label, {1, 1}), kGreen);

    // "No colour" is the button face, not white.
    label.SetBkColor(QColor());
    label.SetTextColor(QColor());
    EXPECT_EQ(label.GetBkColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(label.GetTextColor(), QColor(0x65, 0x43, 0x21));
    EXPECT_EQ(pixel(label, {1, 1}), QColor(0x12, 0x34, 0x56));
}

TEST_F(BlinkLabel, BlinkPeriodsAndOneSharedTimer) {
    // Speeds 0, 1 and 2 select 2000, 1000 and 500 ms; the other values tried are taken as the
    // period itself, so 7 gives 7 ms.
    for (auto [speed, period] : {std::pair{0, 2000}, {1, 1000}, {2, 500}, {7, 7}, {3, 3}}) {
        CBlinkLabel label;
        label.SetTextBlink(1, speed);
        EXPECT_EQ(label.blinkPeriod(), period) << speed;
    }
    CBlinkLabel label;
    label.SetTextBlink(1, 0);
    label.SetBkBlink(1, 2);
    EXPECT_EQ(label.blinkPeriod(), 500);  // the later call decides
    label.SetTextBlink(0, 1);
    EXPECT_EQ(label.blinkPeriod(), 0);  // steady mode stops the one timer for both
    // Speed 1 would mean 1000 ms if mode 2 started the timer.
    label.SetBkBlink(2, 1);
    EXPECT_EQ(label.blinkPeriod(), 0);  // only mode 1 blinks
}

TEST_F(BlinkLabel, TicksAlternateTheBlinkColoursAndNotifyWhenAPhaseBecomesOne) {
    CBlinkLabel label;
    setControlId(label, 1023);
    label.resize(40, 16);
    label.SetTextColor(kBlack);
    label.SetBkColor(kGreen);
    label.SetTextBlinkColors(kWhite, kRed);
    label.SetTextBlink(1, 1);
    QSignalSpy notices(&label, &CBlinkLabel::blinkNotice);

    // sendEvent calls the label directly and the event loop does not run in between, so the real
    // 1000 ms timer cannot slip in a tick.
    const auto tick = [&] {
        QTimerEvent event(label.blinkTimerId());
        QCoreApplication::sendEvent(&label, &event);
    };
    std::vector<QColor> shown;
    for (int i = 0; i < 4; ++i) {
        tick();
        shown.push_back(label.shownTextColor());
    }
    // The first tick moves to phase one, which shows the second of the two blink colours. Red,
    // white, red, white therefore enters phase one twice, at ticks one and three, and gives two
    // notices.
    EXPECT_EQ(shown, (std::vector<QColor>{kRed, kWhite, kRed, kWhite}));
    EXPECT_EQ(label.shownBkColor(), kGreen);  // the background stays steady
    ASSERT_EQ(notices.count(), 2);            // every second tick
    EXPECT_EQ(notices[0][0].toInt(), 1023);

    // A timer that is not the blink timer changes nothing.
    QTimerEvent other(label.blinkTimerId() + 1000);
    QCoreApplication::sendEvent(&label, &other);
    EXPECT_EQ(label.shownTextColor(), kWhite);
    EXPECT_EQ(notices.count(), 2);

    // The real timer runs at its period.
    label.SetTextBlink(1, 7);
    // At 7 ms a notice is due after two ticks at most; 5000 is only the upper limit, since wait()
    // returns at the first signal.
    EXPECT_TRUE(notices.wait(5000));
}

TEST_F(BlinkLabel, SteadyTextFreezesABlinkingBackgroundInItsBlinkColour) {
    CBlinkLabel label;
    label.resize(40, 16);
    label.SetBkColor(kGreen);
    label.SetBkBlinkColors(kRed, kBlue);
    label.SetBkBlink(1, 2);
    // One tick brings the background to its second blink colour, blue, before the timer is
    // stopped.
    QTimerEvent event(label.blinkTimerId());
    QCoreApplication::sendEvent(&label, &event);
    EXPECT_EQ(label.shownBkColor(), kBlue);
    EXPECT_EQ(pixel(label, {1, 1}), kBlue);

    label.SetTextColor(kBlack);
    // This stops the timer that both parts share but leaves the background's own mode and phase
    // alone, so it goes on painting blue and not the steady green.
    label.SetTextBlink(0, 0);
    EXPECT_EQ(label.blinkPeriod(), 0);
    EXPECT_EQ(label.shownTextColor(), kBlack);
    EXPECT_EQ(label.shownBkColor(), kBlue);  // frozen, not back to the steady colour
    EXPECT_EQ(pixel(label, {1, 1}), kBlue);
}

using StaticExt = SystemColours;

// A clickable label is a control a keyboard and a screen reader can use: Tab stops at it, Space
// and Enter press it, and its accessible interface keeps the text as name and offers "press".
// A plain label is none of that.
TEST(ClickableLabel, KeyboardAndAccessiblePressOnlyWhenClickable) {
    for (bool clickable : {true, false}) {
        SCOPED_TRACE(clickable);
        CBlinkLabel label;
        label.setText(QString::fromUtf8("相同"));
        label.setClickable(clickable);
        QSignalSpy clicks(&label, &CBlinkLabel::clicked);
        EXPECT_EQ(bool(label.focusPolicy() & Qt::TabFocus), clickable);

        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A})
            QTest::keyClick(&label, key);
        EXPECT_EQ(clicks.count(), clickable ? 3 : 0);

        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&label);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Name), label.text());
        EXPECT_EQ(access->state().focusable, clickable);
        QAccessibleActionInterface* actions = access->actionInterface();
        ASSERT_NE(actions, nullptr);
        const QString press = QAccessibleActionInterface::pressAction();
        EXPECT_EQ(actions->actionNames().contains(press), clickable);
        clicks.clear();
        actions->doAction(press);
        EXPECT_EQ(clicks.count(), clickable ? 1 : 0);

        label.setEnabled(false);  // a disabled label presses nothing
        clicks.clear();
        actions->doAction(press);
        QTest::keyClick(&label, Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 0);
    }
}

TEST_F(StaticExt, ColoursStartAsTheSystemsWindowColoursAndSettersReturnThePreviousOne) {
    CStaticExt label;
    EXPECT_EQ(label.GetBkColor(), QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(label.GetTextColor(), QColor(0x01, 0x02, 0x03));
    // The glyph background has no system default. It starts as an invalid colour, and the setter
    // hands that back as the previous value too.
    EXPECT_FALSE(label.GetTextBkColor().isValid());

    EXPECT_EQ(label.SetBkColor(kGreen), QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(label.SetBkColor(kRed), kGreen);
    EXPECT_EQ(label.SetTextColor(kWhite), QColor(0x01, 0x02, 0x03));
    EXPECT_FALSE(label.SetTextBkColor(kBlue).isValid());
    EXPECT_EQ(label.SetTextBkColor(QColor()), kBlue);
}

TEST_F(StaticExt, GlyphBackgroundFollowsTheBackgroundUntilSet) {
    CStaticExt label;
    label.setText("MMMM");
    label.resize(120, 30);
    label.SetBkColor(kRed);
    label.SetTextColor(kBlack);
    // While no glyph background is set, the getter's invalid colour is replaced by the label's
    // background for painting.
    EXPECT_EQ(label.shownTextBkColor(), kRed);
    QImage image = label.grab().toImage();
    EXPECT_EQ(image.pixelColor(1, 1), kRed);
    EXPECT_FALSE(contains(image, kBlue));

    // Where the glyphs land depends on the font, so the whole image is searched for blue, while
    // the corner pixel stands for the area around the text.
    label.SetTextBkColor(kBlue);
    image = label.grab().toImage();
    EXPECT_EQ(image.pixelColor(1, 1), kRed);  // the area outside the text keeps its colour
    EXPECT_TRUE(contains(image, kBlue));
}

using ImageStatic = SystemColours;

using LabelColours = SystemColours;

// The procedures colour either kind of label through one call; the colours a label reports are
// the ones it paints, and a widget of another kind keeps its own.
TEST_F(LabelColours, EitherKindOfLabelTakesAndReportsItsColours) {
    CBlinkLabel blink;
    CStaticExt plain;
    for (ColourLabel* label :
         {static_cast<ColourLabel*>(&blink), static_cast<ColourLabel*>(&plain)}) {
        SCOPED_TRACE(label->metaObject()->className());
        label->resize(40, 16);
        setLabelColours(*label, kGreen, kBlack);
        EXPECT_EQ(labelBackground(*label), kGreen);
        EXPECT_EQ(labelTextColour(*label), kBlack);
        EXPECT_EQ(pixel(*label, {1, 1}), kGreen);
        // Without a text colour the text keeps the one it has.
        setLabelColours(*label, kRed);
        EXPECT_EQ(labelBackground(*label), kRed);
        EXPECT_EQ(labelTextColour(*label), kBlack);
    }
    // A blinking background is what the label reports while it blinks.
    blink.SetBkBlinkColors(kBlue, kWhite);
    blink.SetBkBlink(1, 0);
    EXPECT_EQ(labelBackground(blink), kBlue);

    QLabel other;
    const QColor before = labelBackground(other);
    setLabelColours(other, kGreen, kBlack);
    EXPECT_EQ(labelBackground(other), before);
}

// The label is exactly three times 99 x 49, so each source pixel covers a 3 x 3 square. Shown x
// 149 falls in source column 49, the last blue one, and x 150 in column 50, the first green one.
// Stretching the full 100 x 50 would bring the red edge into view.
TEST_F(ImageStatic, StretchesThePictureWithoutItsLastRowAndColumn) {
    // 100 x 50: blue left half, green right half, a red last column and last row.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(kGreen);
    {
        // The inner scope ends the painter before the image is read for the pixmap.
        QPainter painter(&picture);
        painter.fillRect(0, 0, 50, 50, kBlue);
        painter.fillRect(99, 0, 1, 50, kRed);
        painter.fillRect(0, 49, 100, 1, kRed);
    }
    CImageStatic label;
    label.resize(297, 147);  // 3 x (99 x 49)
    label.SetBitmap(QPixmap::fromImage(picture));
    const QImage shown = label.grab().toImage();
    EXPECT_FALSE(contains(shown, kRed));
    EXPECT_EQ(shown.pixelColor(0, 0), kBlue);
    EXPECT_EQ(shown.pixelColor(149, 146), kBlue);  // source column 49
    EXPECT_EQ(shown.pixelColor(150, 146), kGreen);
    EXPECT_EQ(shown.pixelColor(296, 146), kGreen);  // source column 98, row 48
}

// The stretched picture is kept between paints: what the area shows is still the picture of the
// moment, at the area's size, blended over what lies behind it exactly as stretching it at each
// paint would, through changes of picture and size in any order, and on the screen as in a grab.
TEST_F(ImageStatic, AKeptStretchedPictureShowsTheSamePixelsAsStretchingAtEachPaint) {
    // Half-transparent pictures, so that the blend over the background shows too, and one that
    // hides the background.
    const auto picture = [](const QColor& left, const QColor& right) {
        QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(0, 0, 21, 40, left);
        painter.fillRect(21, 0, 43, 40, right);
        painter.fillRect(10, 10, 40, 20, QColor(255, 255, 255, 128));
        return QPixmap::fromImage(image);
    };
    const QPixmap first = picture(QColor(0, 0, 255, 200), QColor(0, 255, 0, 90));
    const QPixmap second = picture(QColor(255, 0, 0, 160), QColor(0, 0, 0, 40));
    const QPixmap opaque = picture(QColor(0, 0, 255), QColor(255, 0, 0));
    QWidget behind;
    behind.resize(300, 200);
    QPalette palette = behind.palette();
    palette.setColor(QPalette::Window, QColor(200, 180, 40));
    behind.setPalette(palette);
    behind.setAutoFillBackground(true);
    CImageStatic label(&behind);
    label.move(7, 5);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    const auto onScreen = [&behind] {
        behind.update();
        QCoreApplication::processEvents();
        return behind.screen()
            ->grabWindow(behind.winId())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };

    struct Step {
        const char* what;
        const QPixmap* shown;
        QSize size;
    };
    for (const Step& step :
         {Step{"first", &first, {97, 59}}, Step{"larger", &first, {251, 163}},
          Step{"another picture", &second, {251, 163}}, Step{"an opaque one", &opaque, {251, 163}},
          Step{"back to the first", &first, {251, 163}}, Step{"smaller", &first, {40, 30}}}) {
        SCOPED_TRACE(step.what);
        label.SetBitmap(*step.shown);
        label.resize(step.size);
        for (int paint = 0; paint < 2; ++paint) {
            QImage expected(behind.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(QColor(200, 180, 40));
            {
                QPainter painter(&expected);
                painter.drawPixmap(QRectF(label.geometry()), *step.shown,
                                   QRectF(0, 0, step.shown->width() - 1, step.shown->height() - 1));
            }
            EXPECT_EQ(behind.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      expected);
            EXPECT_EQ(onScreen(), expected);
        }
    }
}

// A screen reader learns what each picture shows: the banners' titles, the profile curves.
TEST(ImageStaticAccess, PicturesSayWhatTheyShow) {
    struct Case {
        int id;
        int name, description;
    };
    const Case cases[] = {
        {166, msg::kPulseBannerName, msg::kBannerDescription},
        {167, msg::kIoBannerName, msg::kBannerDescription},
        {148, msg::kProfilePictureName, msg::kAutoRunPictureDescription},
        {150, msg::kProfilePictureName, msg::kInterruptPictureDescription},
        {162, msg::kProfilePictureName, msg::kMultiSegmentPictureDescription},
        {151, msg::kProfilePictureName, msg::kSpeedControlPictureDescription},
    };
    CImageStatic picture;  // one control whose picture changes, as the pulse dialog's does
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(picture.LoadBitmap(c.id));
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&picture);
        EXPECT_EQ(access->text(QAccessible::Name), QString::fromStdString(loadMessage(c.name)));
        EXPECT_EQ(access->text(QAccessible::Description),
                  QString::fromStdString(loadMessage(c.description)));
        EXPECT_FALSE(access->text(QAccessible::Description).isEmpty());
    }
}

TEST_F(ImageStatic, WithoutAPictureTheAreaIsTheButtonFace) {
    CImageStatic label;
    label.resize(20, 20);
    EXPECT_EQ(pixel(label, {10, 10}), QColor(0x12, 0x34, 0x56));
}

TEST_F(ImageStatic, LoadsPicturesByIdAndNameAndKeepsTheOldOneOnFailure) {
    CImageStatic label;
    ASSERT_TRUE(label.LoadBitmap(167));
    EXPECT_EQ(label.resourceId(), 167);
    // Sizes are compared in device-independent units, so the check holds if the pixmap carries
    // more pixels for a dense screen.
    EXPECT_EQ(label.bitmap().deviceIndependentSize().toSize(), QSize(780, 66));

    // Tried after a successful load, because only then can a failed one be seen to leave the
    // picture in place.
    EXPECT_FALSE(label.LoadBitmap(4711));
    EXPECT_EQ(label.bitmap().deviceIndependentSize().toSize(), QSize(780, 66));

    ASSERT_TRUE(label.LoadBitmap(QStringLiteral("banner_main_168")));
    // Loading by name resets the id to -1, so an id from an earlier load does not linger beside
    // the name.
    EXPECT_EQ(label.resourceId(), -1);
    EXPECT_EQ(label.resourceName(), "banner_main_168");
    EXPECT_EQ(label.bitmap().deviceIndependentSize().toSize(), QSize(704, 62));
}

}  // namespace
}  // namespace merix::ui
