/*
 * Turns made-up program paths into the folder, settings and language paths the program would use,
 * and compares them as exact strings. Where file contents matter, a table row is written into a
 * fresh temporary folder, the program path is placed beside it and resolved, and the row's
 * language file is expected back. Expected paths join their parts with a backslash even on Linux,
 * while the files are created with '/', so finding them also exercises the separator mapping. The
 * closing tests take that mapping, the running program's path and raw file reading on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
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
    // The folder keeps its final separator, so a name can be appended directly. In C:\a/b\c.exe
    // the last separator is the backslash, in D:/tools\x/Z4-MERIX.exe it is the slash; a bare file
    // name has none and gives an empty folder.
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
    // The tag in Language Type selects a key of [LANGUAGE NAME]: tag 1 finds 1=english.lng. A
    // missing or empty tag means 0, but a tag without an entry gives Z4MERIX_L.en and does not
    // fall back to entry 0.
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
        // The '/' is needed because the expected folder includes its trailing separator.
        const std::string exeFolder = folder.path().string() + "/";
        const AppPaths paths = resolveAppPaths(exeFolder + "Z4-MERIX");
        EXPECT_EQ(paths.exeFolder, exeFolder) << c.what;
        EXPECT_EQ(paths.settingsPath, exeFolder + "Z4MERIX\\Z4MERIX.ini") << c.what;
        EXPECT_EQ(paths.languagePath, exeFolder + "Z4MERIX\\" + c.languageFile) << c.what;
    }
}

// A key the user's settings file sets wins over the program's; what it leaves out comes from the
// program's file, then the defaults.
TEST(AppPaths, UserSettingsWinKeyByKey) {
    // No value means that the file is not created at all; an empty string creates an empty file.
    // Both kinds of row occur below.
    constexpr std::optional<std::string_view> kNone;
    constexpr std::string_view kProgram =
        "[Z4MERIX]\nLanguage Type=0\n[LANGUAGE NAME]\n0=Z4MERIX_L.zh\n1=Z4MERIX_L.en\n";
    struct Case {
        const char* what;
        std::optional<std::string_view> program, user;
        std::string languageFile;
    };
    // Tag and name are looked up separately. With the program's tag 0 and the user's 0=mine.lng
    // the result is mine.lng; with the user's tag 9, which neither file maps, it is the default
    // and not the program's tag 0 entry.
    const std::vector<Case> cases{
        {"no user file: the program's choice", kProgram, kNone, "Z4MERIX_L.zh"},
        {"user picks a tag the program's file maps", kProgram, "[Z4MERIX]\nLanguage Type=1\n",
         "Z4MERIX_L.en"},
        {"user maps the program's tag anew", kProgram, "[LANGUAGE NAME]\n0=mine.lng\n", "mine.lng"},
        {"user sets both", kProgram, "[Z4MERIX]\nLanguage Type=7\n[LANGUAGE NAME]\n7=x.lng\n",
         "x.lng"},
        {"empty user value counts as missing", kProgram, "[Z4MERIX]\nLanguage Type=\n",
         "Z4MERIX_L.zh"},
        {"empty user file", kProgram, "", "Z4MERIX_L.zh"},
        {"user tag that no file maps", kProgram, "[Z4MERIX]\nLanguage Type=9\n", "Z4MERIX_L.en"},
        {"only a user file", kNone, "[Z4MERIX]\nLanguage Type=1\n[LANGUAGE NAME]\n1=en.lng\n",
         "en.lng"},
        {"neither file", kNone, kNone, "Z4MERIX_L.en"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        // Tests for presence, not for content, so a row with "" still writes its file.
        if (c.program)
            folder.write("opt/Z4MERIX/Z4MERIX.ini", *c.program);
        if (c.user)
            folder.write("home/z4-merix/Z4MERIX.ini", *c.user);
        const std::string exeFolder = folder.file("opt/");
        const std::string user = folder.file("home/z4-merix/Z4MERIX.ini");
        const AppPaths paths = resolveAppPaths(exeFolder + "Z4-MERIX", user);
        EXPECT_EQ(paths.settingsPath, exeFolder + "Z4MERIX\\Z4MERIX.ini") << c.what;
        // Holds in the rows without a user file too: the path is reported whether or not the file
        // exists.
        EXPECT_EQ(paths.userSettingsPath, user) << c.what;
        EXPECT_EQ(paths.languagePath, exeFolder + "Z4MERIX\\" + c.languageFile) << c.what;
    }
}

#ifndef _WIN32
TEST(AppPaths, UserSettingsFileFollowsTheConfigurationFolder) {
    struct Case {
        const char* configHome;
        const char* home;
        std::string path;
    };
    // Only an absolute configuration folder counts; unset, empty and relative ones give way to
    // .config under the home folder. With no usable home folder either, the path is empty.
    for (const Case& c : std::vector<Case>{
             {"/x/cfg", "/home/u", "/x/cfg/z4-merix/Z4MERIX.ini"},
             {nullptr, "/home/u", "/home/u/.config/z4-merix/Z4MERIX.ini"},
             {"", "/home/u", "/home/u/.config/z4-merix/Z4MERIX.ini"},
             {"relative/cfg", "/home/u", "/home/u/.config/z4-merix/Z4MERIX.ini"},
             {"/x/cfg", nullptr, "/x/cfg/z4-merix/Z4MERIX.ini"},
             {nullptr, nullptr, ""},
             {nullptr, "", ""},
         }) {
        EXPECT_EQ(userSettingsPath(c.configHome, c.home), c.path)
            << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }

    // The environment's folder is the one the program reads.
    test::TempFolder folder;
    // The program's file maps both tags and the user's file only picks 1, so en.lng can come out
    // only if both were read: the program's file alone would give zh.lng.
    folder.write("opt/Z4MERIX/Z4MERIX.ini", "[LANGUAGE NAME]\n0=zh.lng\n1=en.lng\n");
    folder.write("cfg/z4-merix/Z4MERIX.ini", "[Z4MERIX]\nLanguage Type=1\n");
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. The optional keeps an
    // unset variable apart from an empty one.
    const std::optional<std::string> restore =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_CONFIG_HOME", folder.file("cfg").c_str(), 1);
    const AppPaths paths = resolveAppPaths(folder.file("opt/Z4-MERIX"));
    // Put back before the checks, so that later tests in this process see the environment they
    // started with.
    if (restore)
        setenv("XDG_CONFIG_HOME", restore->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(paths.userSettingsPath, folder.file("cfg/z4-merix/Z4MERIX.ini"));
    EXPECT_EQ(paths.languagePath, folder.file("opt/") + "Z4MERIX\\en.lng");
}
#endif

TEST(Platform, NativePathAndRunningProgram) {
#ifdef _WIN32
    EXPECT_EQ(nativePath("C:\\T\\Z4MERIX\\Z4MERIX.ini"),
              std::filesystem::path("C:\\T\\Z4MERIX\\Z4MERIX.ini"));
#else
    EXPECT_EQ(nativePath("/opt/z4/Z4MERIX\\Z4MERIX.ini").string(), "/opt/z4/Z4MERIX/Z4MERIX.ini");
    EXPECT_EQ(nativePath("C:\\T\\a.ini").string(), "C:/T/a.ini");
#endif
    const std::string self = runningProgramPath();
    ASSERT_FALSE(self.empty());
    // This is the test binary's own name, so renaming that target means changing it here.
    EXPECT_EQ(std::filesystem::path(self).filename(), "app_test");
    EXPECT_TRUE(std::filesystem::exists(nativePath(self)));
}

TEST(Platform, ReadFileBytes) {
    test::TempFolder folder;
    // The explicit length 6 keeps the zero byte and what follows it; without it the string would
    // end after "a". The "\r\n" and 0xFF show that nothing is translated on reading.
    const std::string bytes("a\0b\r\n\xFF", 6);
    folder.write("sub/f.bin", bytes);
    EXPECT_EQ(readFileBytes(folder.path().string() + "\\sub\\f.bin"), bytes);
    EXPECT_EQ(readFileBytes(folder.path().string() + "/missing"), std::nullopt);
}

}  // namespace
}  // namespace merix
