/*
 * Checks how the program derives its folder, settings file and language file from the path of its
 * executable, and how such paths reach the file system. The folder is cut from the executable
 * path, the settings file is sought below it, and a language tag in that file picks the language
 * file's name. The resulting paths may mix both separators, so nativePath and readFileBytes must
 * cope with either kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/platform.h"
#include "temp_folder.h"

namespace merix {
namespace {

TEST(ProgramFolder, CutAfterTheLastSeparatorOfEitherKind) {
    struct Case {
        std::string program, folder;
    };
    // The later separator decides, whichever kind it is: "D:/tools\x/Z4-MERIX.exe" is cut after
    // the final slash. A path that ends in a separator comes back whole, and a bare file name
    // gives an empty folder.
    for (const Case& c : std::vector<Case>{{"C:\\T\\Z4-MERIX.exe", "C:\\T\\"},
                                           {"/opt/z4/bin/Z4-MERIX", "/opt/z4/bin/"},
                                           {"C:\\a/b\\c.exe", "C:\\a/b\\"},
                                           {"D:/tools\\x/Z4-MERIX.exe", "D:/tools\\x/"},
                                           {"C:\\T\\", "C:\\T\\"},
                                           {"Z4-MERIX.exe", ""},
                                           {"", ""}}) {
        EXPECT_EQ(programFolder(c.program), c.folder) << c.program;
    }
}

TEST(AppPaths, WithoutSettingsFileBothDefaultsApply) {
    const AppPaths paths = resolveAppPaths("C:\\T\\Z4-MERIX.exe");
    EXPECT_EQ(paths.exeFolder, "C:\\T\\");
    EXPECT_EQ(paths.settingsPath, "C:\\T\\Z4MERIX\\Z4MERIX.ini");
    EXPECT_EQ(paths.languagePath, "C:\\T\\Z4MERIX\\Z4MERIX_L.en");
}

TEST(AppPaths, LanguageFileNamedBySettings) {
    struct Case {
        const char* what;
        std::string settings;
        std::string languageFile;
    };
    // The tag is looked up as a key in the name section. Tag 1 with only key 0 present falls back
    // to the default name, while a missing or empty tag is read as 0 and so finds "zh.lng".
    const std::vector<Case> cases{
        {"tag 1 mapped", "[Z4MERIX]\r\nLanguage Type=1\r\n[LANGUAGE NAME]\r\n1=english.lng\r\n",
         "english.lng"},
        {"tag 1 not mapped", "[Z4MERIX]\r\nLanguage Type=1\r\n[LANGUAGE NAME]\r\n0=zh.lng\r\n",
         "Z4MERIX_L.en"},
        {"no tag: tag 0", "[LANGUAGE NAME]\r\n0=zh.lng\r\n1=english.lng\r\n", "zh.lng"},
        {"empty tag counts as missing", "[Z4MERIX]\nLanguage Type=\n[LANGUAGE NAME]\n0=zh.lng\n",
         "zh.lng"},
        {"names without regard to case, blanks and quotes",
         "[z4merix]\n  language TYPE =  2 \n[Language Name]\n2 = \"fr.lng\" \n", "fr.lng"},
        {"empty settings file", "", "Z4MERIX_L.en"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        folder.write("Z4MERIX/Z4MERIX.ini", c.settings);
        const std::string exeFolder = folder.path().string() + "/";
        const AppPaths paths = resolveAppPaths(exeFolder + "Z4-MERIX");
        EXPECT_EQ(paths.exeFolder, exeFolder) << c.what;
        // The result keeps the slash of the folder and adds backslashes, yet the settings file
        // written with slashes above is found.
        EXPECT_EQ(paths.settingsPath, exeFolder + "Z4MERIX\\Z4MERIX.ini") << c.what;
        EXPECT_EQ(paths.languagePath, exeFolder + "Z4MERIX\\" + c.languageFile) << c.what;
    }
}

TEST(Platform, NativePathAndRunningProgram) {
#ifdef _WIN32
    EXPECT_EQ(nativePath("C:\\T\\Z4MERIX\\Z4MERIX.ini"),
              std::filesystem::path("C:\\T\\Z4MERIX\\Z4MERIX.ini"));
#else
    // Outside Windows a backslash is an ordinary character in a file name, so it has to become a
    // slash before the path is used.
    EXPECT_EQ(nativePath("/opt/z4/Z4MERIX\\Z4MERIX.ini").string(), "/opt/z4/Z4MERIX/Z4MERIX.ini");
    EXPECT_EQ(nativePath("C:\\T\\a.ini").string(), "C:/T/a.ini");
#endif
    const std::string self = runningProgramPath();
    ASSERT_FALSE(self.empty());
    // Tied to the name of the test executable: renaming that build target breaks this line.
    EXPECT_EQ(std::filesystem::path(self).filename(), "merix_app_test");
    EXPECT_TRUE(std::filesystem::exists(nativePath(self)));
}

TEST(Platform, ReadFileBytes) {
    test::TempFolder folder;
    // The explicit length of 6 keeps the zero byte, which would otherwise end the string after
    // "a".
    const std::string bytes("a\0b\r\n\xFF", 6);
    folder.write("sub/f.bin", bytes);
    EXPECT_EQ(readFileBytes(folder.path().string() + "\\sub\\f.bin"), bytes);
    // A missing file is told apart from an empty one, which would give an empty string.
    EXPECT_EQ(readFileBytes(folder.path().string() + "/missing"), std::nullopt);
}

}  // namespace
}  // namespace merix
