// The help command's own viewer: the installed guide with its pictures and linked documents.
#include "startup/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include "app/text_service.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

// A 1x1 PNG.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("opt/doc/user-guide.md",
                     "# The guide\n\nSee [the server](ferrum.md).\n\n![Window](images/w.png)\n");
        folder.write("opt/doc/ferrum.md", "# The server\n\nSimulates PLCs.\n");
        folder.write("opt/doc/images/w.png",
                     std::string_view(reinterpret_cast<const char*>(kPng), sizeof kPng));
        owner.show();
    }
    void TearDown() override { setLanguagePath({}); }

    std::string exeFolder() const { return folder.file("opt/"); }
    UserGuideViewer* viewer() {
        return owner.findChild<UserGuideViewer*>(QString(), Qt::FindDirectChildrenOnly);
    }

    TempFolder folder;
    QWidget owner;
};

TEST_F(HelpTest, ShowsTheGuideWithItsPicturesAndFollowsItsLinks) {
    ASSERT_TRUE(openUserGuide(exeFolder(), &owner));
    UserGuideViewer* shown = viewer();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isWindow());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("Z4-MERIX 用户指南"));
    QTextBrowser& browser = shown->browser();
    EXPECT_TRUE(browser.toPlainText().startsWith("The guide"))
        << browser.toPlainText().toStdString();
    // The picture is found relative to the guide, not to the working folder.
    const QVariant picture =
        browser.document()->resource(QTextDocument::ImageResource, QUrl("images/w.png"));
    EXPECT_TRUE(picture.isValid());

    // A link to another document opens it in the same viewer, rendered as Markdown; back returns.
    browser.setSource(browser.source().resolved(QUrl("ferrum.md")));
    EXPECT_TRUE(browser.toPlainText().startsWith("The server"))
        << browser.toPlainText().toStdString();
    EXPECT_FALSE(browser.toPlainText().contains('#'));
    EXPECT_TRUE(browser.isBackwardAvailable());
    browser.backward();
    EXPECT_TRUE(browser.toPlainText().startsWith("The guide"));

    // Asking again raises the same window instead of opening another.
    ASSERT_TRUE(openUserGuide(exeFolder(), &owner));
    EXPECT_EQ(viewer(), shown);
    EXPECT_EQ(owner.findChildren<UserGuideViewer*>().size(), 1);
}

TEST_F(HelpTest, TheLanguageFileNamesTheViewer) {
    const auto file = folder.write("lang.en", "[Msg]\nMSG1280=User guide\nMSG1281=Back\n");
    setLanguagePath(file.string());
    ASSERT_TRUE(openUserGuide(exeFolder(), &owner));
    EXPECT_EQ(viewer()->windowTitle(), "User guide");
    const QList<QPushButton*> buttons = viewer()->findChildren<QPushButton*>();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](QPushButton* b) { return b->text() == "Back"; }));
}

// Without an owner the viewer belongs to the modal window on top, so that it takes input beside
// it (a window outside a modal one would be blocked).
TEST_F(HelpTest, WithoutAnOwnerTheModalWindowOnTopOwnsIt) {
    QDialog modal;
    bool opened = false;
    UserGuideViewer* shown = nullptr;
    QTimer::singleShot(0, &modal, [&] {
        opened = openUserGuide(exeFolder());
        shown = modal.findChild<UserGuideViewer*>();
        EXPECT_TRUE(shown && shown->isVisible() && shown->isWindow());
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(opened);
    EXPECT_NE(shown, nullptr);
}

TEST_F(HelpTest, WithoutAGuideNothingOpens) {
    TempFolder empty;
    EXPECT_FALSE(openUserGuide(empty.path().string() + "/", &owner));
    EXPECT_EQ(viewer(), nullptr);
}

}  // namespace
}  // namespace merix::test
