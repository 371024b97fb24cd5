// The program's start-up: paths and language from the program's own folder, the version in the
// record, and a window that closes and goes without taking the long-lived dialogs with it.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "app/text_service.h"
#include "resources/version.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

class StartupTest : public ::testing::Test {
  protected:
    void TearDown() override {
        setLanguagePath({});
        useToolkitLanguage("en");
    }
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

// What the toolkit itself writes on its standard buttons and in its file dialog.
struct ToolkitTexts {
    QString cancel;
    QString fileDialogCancel;
};
ToolkitTexts toolkitTexts() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    const auto* filesBox = files.findChild<QDialogButtonBox*>();
    return {box.button(QDialogButtonBox::Cancel)->text(),
            filesBox ? filesBox->button(QDialogButtonBox::Cancel)->text() : QString()};
}

TEST_F(StartupTest, TheToolkitSpeaksTheInterfaceLanguage) {
    struct Case {
        const char* what;
        const char* languageFile;  // none: the built-in (Chinese) texts
        QString cancel;
    };
    const Case cases[] = {
        {"built-in texts", nullptr, QString::fromUtf8("取消")},
        {"English file", "[Msg]\nMSG1320=en\n", "Cancel"},
        {"file that leaves the locale out", "[Msg]\nMSG1094=x\n", QString::fromUtf8("取消")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder here;
        if (c.languageFile)
            here.write("Z4MERIX/Z4MERIX_L.en", c.languageFile);
        Z4MerixProgram program(here.path().string() + "/Z4-MERIX");
        const ToolkitTexts texts = toolkitTexts();
        EXPECT_EQ(texts.cancel, c.cancel);
        EXPECT_EQ(texts.fileDialogCancel, c.cancel);
    }
    // Switching back to English takes the Chinese translations away again.
    EXPECT_TRUE(useToolkitLanguage("zh_CN"));
    EXPECT_TRUE(useToolkitLanguage("en"));
    EXPECT_EQ(toolkitTexts().cancel, "Cancel");
    EXPECT_FALSE(useToolkitLanguage("xx_YY"));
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
