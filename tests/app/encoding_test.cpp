#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/text_encoding.h"

namespace merix {
namespace {

const std::string kNihaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";  // 你好
const std::string kNihaoGbk = "\xC4\xE3\xBA\xC3";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncoding, GbkAndUtf8BothWays) {
    EXPECT_EQ(gbkToUtf8(kNihaoGbk), kNihaoUtf8);
    EXPECT_EQ(utf8ToGbk(kNihaoUtf8), kNihaoGbk);
    EXPECT_EQ(gbkToUtf8("MSG1094=" + kNihaoGbk + "\r\n"), "MSG1094=" + kNihaoUtf8 + "\r\n");
    EXPECT_EQ(utf8ToGbk("51.2 \xCE\xBCs"), "51.2 \xA6\xCCs");  // Greek mu
    EXPECT_EQ(gbkToUtf8(""), "");
    EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(TextEncoding, BadInputIsReplacedNotDropped) {
    // A lone lead byte at the end and an invalid pair inside.
    EXPECT_EQ(gbkToUtf8("a\xC4"), "a" + kReplacement);
    EXPECT_EQ(gbkToUtf8("\xFF" + kNihaoGbk), kReplacement + kNihaoUtf8);
    // A character without a GBK form, and bytes that are no UTF-8.
    EXPECT_EQ(utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
    EXPECT_EQ(utf8ToGbk("\xC0\x80" + kNihaoUtf8), "??" + kNihaoGbk);
    // Long input crosses the conversion's internal buffer.
    std::string longGbk;
    std::string longUtf8;
    for (int i = 0; i < 2000; ++i) {
        longGbk += kNihaoGbk + "\xFF";
        longUtf8 += kNihaoUtf8 + kReplacement;
    }
    EXPECT_EQ(gbkToUtf8(longGbk), longUtf8);
}

TEST(TextEncoding, StrictUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"plain", true},
                                           {kNihaoUtf8, true},
                                           {"\xF0\x9F\x98\x80", true},
                                           {"\xF4\x8F\xBF\xBF", true},
                                           {kNihaoGbk, false},
                                           {"\xC0\x80", false},          // overlong
                                           {"\xE0\x80\x80", false},      // overlong
                                           {"\xED\xA0\x80", false},      // surrogate
                                           {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
                                           {"\xE4\xBD", false},          // cut off
                                           {"\x80", false}}) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(sanitizeUtf8("a\x80" + kNihaoUtf8 + "\xE4\xBD"),
              "a" + kReplacement + kNihaoUtf8 + kReplacement + kReplacement);
}

TEST(TextEncoding, DetectsTheFilesEncoding) {
    struct Case {
        std::string bytes;
        std::string utf8;
        TextEncoding source;
    };
    for (const Case& c : std::vector<Case>{
             {"\xEF\xBB\xBF[Msg]\r\n" + kNihaoUtf8, "[Msg]\r\n" + kNihaoUtf8, TextEncoding::Utf8},
             {"[Msg]\r\n" + kNihaoUtf8, "[Msg]\r\n" + kNihaoUtf8, TextEncoding::Utf8},
             {"[Msg]\r\n" + kNihaoGbk, "[Msg]\r\n" + kNihaoUtf8, TextEncoding::Gbk},
             {"\xEF\xBB\xBF"
              "a\xFF",
              "a" + kReplacement, TextEncoding::Utf8},
             {"", "", TextEncoding::Utf8}}) {
        const DecodedText text = decodeText(c.bytes);
        EXPECT_EQ(text.utf8, c.utf8);
        EXPECT_EQ(text.source, c.source);
    }
}

}  // namespace
}  // namespace merix
