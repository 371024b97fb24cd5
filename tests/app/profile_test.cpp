/*
 * Pins down the rules for reading one value from an INI-style text, from the pure lookup up to the
 * file on disk. findProfileValue searches text that is already UTF-8 and is told the source
 * encoding for its length limit; findProfileValueInBytes works on raw bytes in either encoding;
 * readProfileString starts from a path and can return a fallback. At every level an empty value
 * counts as missing, which is what lets callers fall back to defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/profile.h"
#include "temp_folder.h"

namespace merix {
namespace {

using Value = std::optional<std::string>;
// Stands for no section, no key or an empty value alike; the lookup does not tell them apart.
const Value kMissing = std::nullopt;

TEST(Profile, LookupSemantics) {
    struct Case {
        const char* what;
        std::string text;
        std::string section, key;
        Value expected;
    };
    // The search stops at the first matching section and, within it, at the first matching key,
    // even if that yields nothing: "k=" followed by "k=2" is missing, and a second [S] is not
    // searched. Blanks are trimmed before one matching pair of quotes is removed, so quoted blanks
    // survive: k= " x " gives " x " with its inner blanks.
    const std::vector<Case> cases{
        {"plain", "[Msg]\nMSG1094=Filter\n", "Msg", "MSG1094", "Filter"},
        {"section and key without regard to case", "[mSg]\nmsg1094=Filter\n", "MSG", "Msg1094",
         "Filter"},
        {"blanks around names and values", "  [ Msg ]  \n \t MSG1 \t=  a b \t\r\n", "Msg", "MSG1",
         "a b"},
        {"double quotes removed", "[s]\nk= \" x \" \n", "s", "k", " x "},
        {"single quotes removed", "[s]\nk='x'\n", "s", "k", "x"},
        {"only one pair removed", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
        {"unmatched quote kept", "[s]\nk=\"x\n", "s", "k", "\"x"},
        {"mixed quotes kept", "[s]\nk=\"x'\n", "s", "k", "\"x'"},
        {"value keeps later equals signs", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"no escapes", "[s]\nk=line\\r\\nbreak\n", "s", "k", "line\\r\\nbreak"},
        {"empty value is missing", "[s]\nk=\n", "s", "k", kMissing},
        {"blank value is missing", "[s]\nk=   \n", "s", "k", kMissing},
        {"empty quotes are missing", "[s]\nk=\"\"\n", "s", "k", kMissing},
        {"key without equals sign", "[s]\nk\n", "s", "k", kMissing},
        {"first key wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"empty first key wins too", "[s]\nk=\nk=2\n", "s", "k", kMissing},
        {"first section wins", "[s]\na=1\n[t]\nk=0\n[S]\nk=2\n", "s", "k", kMissing},
        {"key of another section", "[t]\nk=1\n[s]\nj=2\n", "s", "k", kMissing},
        {"key before any section", "k=1\n[s]\n", "s", "k", kMissing},
        {"comment line", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
        {"carriage returns alone end lines", "[s]\rk=1\rj=2", "s", "j", "2"},
        {"last line without line end", "[s]\nk=1", "s", "k", "1"},
        {"section without closing bracket", "[s\nk=1\n", "s", "k", "1"},
        {"text after the bracket ignored", "[s] ; note\nk=1\n", "s", "k", "1"},
        {"negative ids in keys", "[String]\nIDD102_-1=X\n", "String", "IDD102_-1", "X"},
        {"no section", "", "s", "k", kMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findProfileValue(c.text, TextEncoding::Utf8, c.section, c.key), c.expected)
            << c.what;
    }
}

// The limit counts bytes in the file's own encoding, although the value is held as UTF-8, and a
// character that does not fit whole is left out.
TEST(Profile, ValuesCutTo999BytesAsStoredBetweenCharacters) {
    const std::string han = "\xE4\xB8\xAD";  // 中: three bytes in UTF-8, two in GBK
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        const char* what;
        std::string value;
        TextEncoding source;
        std::string expected;
    };
    // In UTF-8, 333 characters of 3 bytes fill 999 exactly; with a leading "a", 332 give 997 and
    // one more would make 1000. In GBK, 499 characters of 2 bytes give 998, and the leading "a"
    // brings that to 999.
    const std::vector<Case> cases{
        {"999 bytes kept", repeat("a", 999), TextEncoding::Utf8, repeat("a", 999)},
        {"longer cut", repeat("a", 1500), TextEncoding::Utf8, repeat("a", 999)},
        {"UTF-8 file: 333 characters", repeat(han, 400), TextEncoding::Utf8, repeat(han, 333)},
        {"UTF-8 file: no half character", "a" + repeat(han, 400), TextEncoding::Utf8,
         "a" + repeat(han, 332)},
        {"GBK file: 499 characters", repeat(han, 600), TextEncoding::Gbk, repeat(han, 499)},
        {"GBK file: mixed", "a" + repeat(han, 600), TextEncoding::Gbk, "a" + repeat(han, 499)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findProfileValue("[s]\nk=" + c.value + "\n", c.source, "s", "k"), c.expected)
            << c.what;
    }
    // The cut applies after the quotes are removed.
    EXPECT_EQ(findProfileValue("[s]\nk=\"" + repeat("b", 999) + "\"", TextEncoding::Utf8, "s", "k"),
              repeat("b", 999));
}

TEST(Profile, FileBytesInEitherEncoding) {
    const std::string zhong = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The three inputs hold the same two characters, so one expected UTF-8 value serves them all.
    for (const Case& c : std::vector<Case>{
             {"UTF-8 with byte order mark", "\xEF\xBB\xBF[Msg]\r\nMSG1=" + zhong + "\r\n"},
             {"UTF-8 without byte order mark that is no GBK", "[Msg]\r\nMSG1=" + zhong + "\r\n"},
             {"GBK", "[Msg]\r\nMSG1=\xD6\xD0\xCE\xC4\r\n"}}) {
        EXPECT_EQ(findProfileValueInBytes(c.bytes, "Msg", "MSG1"), zhong) << c.what;
    }
    // A GBK trail byte that looks like a closing bracket does not end a section name.
    EXPECT_EQ(findProfileValueInBytes("[\x81\x5D]\r\nk=1\r\n", "\xE4\xB9\x9A", "k"), "1");
}

TEST(Profile, ReadsTheFileOnEveryCallAndMissingFilesHaveNoKeys) {
    test::TempFolder folder;
    const std::string path = folder.path().string() + "\\Z4MERIX\\a.ini";
    // The folder does not exist yet either; that is no error, just a missing value.
    EXPECT_EQ(readProfileString(path, "s", "k"), kMissing);
    EXPECT_EQ(readProfileString(path, "s", "k", "fallback"), "fallback");
    folder.write("Z4MERIX/a.ini", "[s]\nk=1\n");
    EXPECT_EQ(readProfileString(path, "s", "k", "fallback"), "1");
    // Same path, new content: a value cached from the call before would still be "1".
    folder.write("Z4MERIX/a.ini", "[s]\nk=2\n");
    EXPECT_EQ(readProfileString(path, "s", "k"), "2");
    // The key is present but empty, so the fallback is returned and not an empty string.
    folder.write("Z4MERIX/a.ini", "[s]\nk=\n");
    EXPECT_EQ(readProfileString(path, "s", "k", "fallback"), "fallback");
}

}  // namespace
}  // namespace merix
