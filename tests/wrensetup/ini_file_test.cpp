// The INI writer used on Linux: profile-function semantics with every other byte kept.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "wrensetup/ini_file.h"

namespace merix::wrensetup::testing {
namespace {

using merix::test::readFile;
using merix::test::TempFolder;
using merix::test::writeFile;

// Checks the INI writer in two layers. setProfileString maps a text to a new text, and its table
// compares whole texts, so a change to any byte outside the edited line shows up. FileIniWriter
// applies such an edit to a file, and its tests look at what a text cannot show: the file's mode,
// a link, files left behind, and the result when no file can be written.
TEST(SetProfileString, EditsOnlyWhatItMust) {
    struct Case {
        const char* what;
        std::string before;
        std::string section;
        std::string key;
        std::string after;
    };
    // Section and key match in any letter case, and the stored spelling stays. A found key keeps
    // its line up to the equals sign and loses the rest, comment included: "  tool = old ; note"
    // becomes "  tool =v". A key not found goes below the last line of the section that is not
    // blank, and the first section of that name decides even if a later one has the key. Added
    // lines take the line end the file uses.
    const Case cases[] = {
        {"new file", "", "UTILITIES", "Tool", "[UTILITIES]\nTool=v\n"},
        {"value replaced, spacing and spelling of the key kept",
         "; header\n[General]\nA = 1\n\n[utilities]\n  tool = old ; note\nOther=2\n\n[Tail]\nk=v",
         "UTILITIES", "TOOL",
         "; header\n[General]\nA = 1\n\n[utilities]\n  tool =v\nOther=2\n\n[Tail]\nk=v"},
        {"key added after the section's last line, before the blank lines",
         "[UTILITIES]\nA=1\n\n\n[Tail]\nk=v\n", "UTILITIES", "B",
         "[UTILITIES]\nA=1\nB=v\n\n\n[Tail]\nk=v\n"},
        {"key added to the last section without a final line end", "[UTILITIES]\nA=1", "UTILITIES",
         "B", "[UTILITIES]\nA=1\nB=v\n"},
        {"key added to an empty section", "[UTILITIES]\n[Tail]\n", "utilities", "B",
         "[UTILITIES]\nB=v\n[Tail]\n"},
        {"section added at the end", "[General]\nA=1", "UTILITIES", "B",
         "[General]\nA=1\n[UTILITIES]\nB=v\n"},
        {"CR LF file gets CR LF lines", "[General]\r\nA=1\r\n", "UTILITIES", "B",
         "[General]\r\nA=1\r\n[UTILITIES]\r\nB=v\r\n"},
        {"CR LF value replaced", "[UTILITIES]\r\nB=old\r\nC=3\r\n", "UTILITIES", "b",
         "[UTILITIES]\r\nB=v\r\nC=3\r\n"},
        {"header with blanks and trailing text", "  [ Utilities ] ; links\nB=old\n", "UTILITIES",
         "B", "  [ Utilities ] ; links\nB=v\n"},
        {"the same key in another section is not touched", "[Other]\nB=1\n[UTILITIES]\n",
         "UTILITIES", "B", "[Other]\nB=1\n[UTILITIES]\nB=v\n"},
        {"only the first section of that name", "[U]\nA=1\n[X]\n[U]\nB=old\n", "U", "B",
         "[U]\nA=1\nB=v\n[X]\n[U]\nB=old\n"},
        {"lines without = are not keys", "[U]\nB\nB=old\n", "U", "B", "[U]\nB\nB=v\n"},
        {"byte order mark before the first section", "\xEF\xBB\xBF[U]\nB=old\n", "U", "B",
         "\xEF\xBB\xBF[U]\nB=v\n"},
        {"keys before any section are not in it", "B=1\n[U]\n", "U", "B", "B=1\n[U]\nB=v\n"},
        {"non-ASCII bytes kept", "[U]\n\xE4\xB8\xAD=\xFF\xFE\n", "U", "B",
         "[U]\n\xE4\xB8\xAD=\xFF\xFE\nB=v\n"},
    };
    for (const Case& c : cases) {
        // v is the value in each row, which is why it is no field of the table.
        EXPECT_EQ(setProfileString(c.before, c.section, c.key, "v"), c.after) << c.what;
    }
}

TEST(FileIniWriter, CreatesReplacesAndKeepsTheFile) {
    TempFolder dir;
    const std::string path = dir.file("kt.ini");
    FileIniWriter writer;
    ASSERT_TRUE(writer.writeString(path, "UTILITIES", "A", "0,a.exe"));
    EXPECT_EQ(readFile(path), "[UTILITIES]\nA=0,a.exe\n");

    ::chmod(path.c_str(), 0600);
    // The key differs from the stored one in case only, so its line is changed and no second one
    // is added.
    ASSERT_TRUE(writer.writeString(path, "UTILITIES", "a", "0,b.exe"));
    EXPECT_EQ(readFile(path), "[UTILITIES]\nA=0,b.exe\n");
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the bits for the file type. A mode of 0600 is narrower than what a new file
    // usually gets, so it survives only if the writer preserves it.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A link is followed: the file it names changes, the link stays.
    const std::string link = dir.file("link.ini");
    std::filesystem::create_symlink(path, link);
    ASSERT_TRUE(writer.writeString(link, "UTILITIES", "B", "0,c.exe"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(path), "[UTILITIES]\nA=0,b.exe\nB=0,c.exe\n");
    // The two entries are the file and its link; a temporary or lock file left by a write would
    // raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(FileIniWriter, FailsWhereNoFileCanBe) {
    TempFolder dir;
    FileIniWriter writer;
    EXPECT_FALSE(writer.writeString("", "U", "A", "v"));
    // Unlike the store, an INI file does not get its folder created; the write reports failure.
    EXPECT_FALSE(writer.writeString(dir.file("missing/kt.ini"), "U", "A", "v"));
    // The path exists but is a folder, so there is no file to edit or replace.
    EXPECT_FALSE(writer.writeString(dir.path().string(), "U", "A", "v"));
}

}  // namespace
}  // namespace merix::wrensetup::testing
