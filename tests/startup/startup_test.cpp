// The program's start-up: paths and language from the program's own folder, the version in the
// record, and a window that closes and goes without taking the long-lived dialogs with it.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include "app/text_service.h"
#include "resources/version.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

class StartupTest : public ::testing::Test {
  protected:
    void TearDown() override { setLanguagePath({}); }
    TempFolder folder;
};

TEST_F(StartupTest, PathsAndLanguageComeFromTheProgramsFolder) {
    folder.write("Z4MERIX/Z4MERIX.ini",
                 "[Z4MERIX]\nLanguage Type=1\n[LANGUAGE NAME]\n1=english.lng\n");
    folder.write("Z4MERIX/english.lng", "[String]\nIDD102_Title=Main window\n");
    const std::string exeFolder = folder.path().string() + "/";
    Z4MerixProgram program(exeFolder + "Z4-MERIX");
    EXPECT_EQ(program.paths().exeFolder, exeFolder);
    EXPECT_EQ(program.paths().languagePath, exeFolder + "Z4MERIX\\english.lng");
    EXPECT_EQ(textService().languagePath(), program.paths().languagePath);
    EXPECT_EQ(program.window().windowTitle(), "Main window");
    EXPECT_EQ(program.config().appVersion, kProgramVersion);
}

TEST_F(StartupTest, WithoutSettingsTheDefaultLanguageFileAndTheBuiltInTexts) {
    const std::string exeFolder = folder.path().string() + "/";
    Z4MerixProgram program(exeFolder + "Z4-MERIX");
    EXPECT_EQ(program.paths().languagePath, exeFolder + "Z4MERIX\\Z4MERIX_L.en");
    EXPECT_EQ(program.window().windowTitle(), "MERIX Config");
}

// The run-mode dialog and the channel editors are made when first asked for, not before the
// window shows.
TEST_F(StartupTest, TheLongLivedDialogsWaitForTheirFirstUse) {
    Z4MerixProgram program(folder.path().string() + "/Z4-MERIX");
    program.window().show();
    EXPECT_FALSE(program.runModeDialogMade());
    EXPECT_FALSE(program.channelEditorsMade());
    EXPECT_TRUE(program.window().close());
}

TEST_F(StartupTest, TheWindowClosesAndTheProgramEnds) {
    auto program = std::make_unique<Z4MerixProgram>(folder.path().string() + "/Z4-MERIX");
    program->window().show();
    EXPECT_TRUE(program->window().close());
    program.reset();  // the long-lived dialogs are the program's, not the window's
}

}  // namespace
}  // namespace merix::test
