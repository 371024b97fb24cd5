// The About box and the help command of the desktop program.
#include "startup/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/text_service.h"
#include "config/module_config.h"
#include "controls/dialog_builder.h"
#include "resources/ids.h"
#include "startup/help.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

class AboutTest : public ::testing::Test {
  protected:
    // The language path outlives a single test, so it is cleared even after a failed one;
    // otherwise the next test would read its texts from this test's file.
    void TearDown() override { setLanguagePath({}); }
    TempFolder folder;
};

TEST_F(AboutTest, ShowsTheProgramVersionInMessage1000) {
    // The expected text below spells out the current version, so changing kProgramVersion means
    // changing it too.
    AboutBox box(kProgramVersion);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("关于Y-MERIX"));
    auto* version = ui::control<QLabel>(box, control::about::kVersion);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Z4-MERIX V1.0.0.6");
    EXPECT_EQ(aboutVersionText({0, 0, 0, 0}), "Z4-MERIX V0.0.0.0");
}

TEST_F(AboutTest, TheLanguageFileRenamesTheBoxAndItsVersionText) {
    const auto file = folder.write(
        "lang.en", "[String]\nIDD100_Title=About\n[Msg]\nMSG1000=Version %d-%d-%d-%d\n");
    // Set before the box is made, because its title and version text are already in place when the
    // constructor returns. Four different numbers would reveal swapped arguments.
    setLanguagePath(file.string());
    AboutBox box({1, 2, 3, 4});
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(ui::control<QLabel>(box, control::about::kVersion)->text(), "Version 1-2-3-4");
}

TEST_F(AboutTest, HelpLooksForTheGuideBesideTheProgramFirst) {
    const auto candidates = userGuideCandidates("/opt/z4/bin/");
    // Calling front() on an empty list is undefined, so the test has to stop here first.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), "/opt/z4/bin/doc/user-guide.md");
    EXPECT_FALSE(openUserGuide(folder.path().string() + "/"));  // none there: nothing opens
}

}  // namespace
}  // namespace merix::test
