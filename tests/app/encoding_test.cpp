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

// GBK comes first, so that every file written in GBK reads correctly even where its bytes also
// form valid UTF-8; UTF-8 is recognised by its byte order mark, or by bytes that are no GBK.
TEST(TextEncoding, DetectsTheFilesEncoding) {
    const std::string yiyiGbk = "\xD2\xBB\xD2\xBB";           // 一一, also valid UTF-8 ("һһ")
    const std::string yiyiUtf8 = "\xE4\xB8\x80\xE4\xB8\x80";  // 一一
    const std::string zhongwenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文, no valid GBK
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
        TextEncoding source;
    };
    for (const Case& c : std::vector<Case>{
             {"GBK that is valid UTF-8 too", "[Msg]\r\nMSG1=" + yiyiGbk,
              "[Msg]\r\nMSG1=" + yiyiUtf8, TextEncoding::Gbk},
             {"GBK", "[Msg]\r\n" + kNihaoGbk, "[Msg]\r\n" + kNihaoUtf8, TextEncoding::Gbk},
             {"UTF-8 with byte order mark", "\xEF\xBB\xBF[Msg]\r\n" + kNihaoUtf8,
              "[Msg]\r\n" + kNihaoUtf8, TextEncoding::Utf8},
             {"UTF-8 that is no GBK", "[Msg]\r\n" + zhongwenUtf8, "[Msg]\r\n" + zhongwenUtf8,
              TextEncoding::Utf8},
             // Without a byte order mark, UTF-8 that also reads as GBK is taken for GBK.
             {"UTF-8 that reads as GBK", "[Msg]\r\n" + kNihaoUtf8,
              "[Msg]\r\n\xE6\xB5\xA3\xE7\x8A\xB2\xE3\x82\xBD", TextEncoding::Gbk},
             {"byte order mark and invalid UTF-8",
              "\xEF\xBB\xBF"
              "a\xFF",
              "a" + kReplacement, TextEncoding::Utf8},
             {"neither", "a\xFF" + kNihaoGbk, "a" + kReplacement + kNihaoUtf8, TextEncoding::Gbk},
             {"ASCII", "[Msg]\r\nMSG1=x", "[Msg]\r\nMSG1=x", TextEncoding::Gbk},
             {"empty", "", "", TextEncoding::Gbk}}) {
        const DecodedText text = decodeText(c.bytes);
        EXPECT_EQ(text.utf8, c.utf8) << c.what;
        EXPECT_EQ(text.source, c.source) << c.what;
    }
    EXPECT_TRUE(isValidGbk(yiyiGbk));
    EXPECT_FALSE(isValidGbk(zhongwenUtf8));  // 0xADE6 is unassigned
    EXPECT_FALSE(isValidGbk("\xFF"));
    EXPECT_FALSE(isValidGbk("\xC4"));  // cut off
}

// Without a GBK converter nothing may pass for an empty or wrong text: every conversion that
// needs one fails loudly, and only pure ASCII (which needs none) goes through.
TEST(TextEncoding, AMissingConverterIsAnError) {
    setGbkConverterName("NO-SUCH-CODESET");
    EXPECT_THROW(gbkToUtf8(kNihaoGbk), TextConversionError);
    EXPECT_THROW(utf8ToGbk(kNihaoUtf8), TextConversionError);
    EXPECT_THROW(decodeText("[Msg]\r\nMSG1=" + kNihaoGbk), TextConversionError);
    EXPECT_EQ(gbkToUtf8("plain"), "plain");
    EXPECT_EQ(utf8ToGbk("plain"), "plain");
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" + kNihaoUtf8).utf8, kNihaoUtf8);
    setGbkConverterName("GBK");
    EXPECT_EQ(gbkToUtf8(kNihaoGbk), kNihaoUtf8);
}

}  // namespace
}  // namespace merix
