/*
 * Tests the text form of the configuration in both directions. formatConfigText is held to a
 * reference file byte for byte, and parseConfigText is fed that file, edited copies of it and
 * hand-built strings. The reader takes the 90 values purely by position, each one running from an
 * "=" to the next ";", and converts it according to the form and width of its field. Either all
 * values are found and the persistent part of the record is replaced, or the call returns false
 * and the record stays as it was.
 */
#include "config/config_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_fields.h"
#include "config_samples.h"

namespace merix {
namespace {

// The folder comes from a macro that the build must define. Binary mode keeps the CR LF pairs that
// the byte comparison depends on.
std::string readTestFile(const std::string& name) {
    std::ifstream in(std::string(MERIX_CONFIG_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The start-value file, built independently of the writer (GBK, CR LF).
const std::string& startValueFile() {
    // Read on first use and shared by all tests; callers that edit the text work on a copy.
    static const std::string text = readTestFile("start_values.txt");
    return text;
}

// `text` with the value of entry `entry` (1 to 90) replaced.
std::string withValue(std::string text, int entry, const std::string& value) {
    // Each search starts where the previous one ended, so the entry's tag must be present in the
    // text. For entry 57 and "300", "C CMode=100;" becomes "C CMode=300;" while the "=" and ";"
    // stay in place.
    char tag[16];
    std::snprintf(tag, sizeof tag, "*--%03d--*", entry);
    const std::size_t label = text.find(tag);
    const std::size_t equals = text.find('=', label);
    const std::size_t semicolon = text.find(';', equals);
    return text.replace(equals + 1, semicolon - equals - 1, value);
}

TEST(ConfigTextFormat, StartValuesGiveTheReferenceFileByteForByte) {
    const std::string text = formatConfigText(ModuleConfig{});

    EXPECT_EQ(text.size(), 3660u);
    EXPECT_EQ(text, startValueFile());
    EXPECT_EQ(text.substr(0, 21), " MERIX CONFIG FILE \r\n");
    EXPECT_EQ(text.substr(text.size() - 13), "\r\n****ORB****");
    EXPECT_NE(text.back(), '\n');
    // The labels are spelled as GBK bytes because the file is compared in that encoding. The line
    // breaks in each sample also fix where blank lines and section headings fall.
    for (const char* line : {
             "\r\n*--009--*    [\xc6\xf0\xca\xbc\xcb\xd9\xb6\xc8] A Start Speed=40;\r\n",
             "\r\n*--012--*    [\xbc\xd3\xcb\xd9\xca\xb1\xbc\xe4] A Acc Time=500;\r\n",
             "\r\n*--026--*    [\xb6\xce\xca\xfd\xd1\xa1\xd4\xf1] A Segment Number=0;\r\n",
             "\r\n*--027--*     C Run Mode=0;\r\n",
             "\r\n*--041--*    A CMode=0;\r\n",
             "\r\n*--057--*     C CMode=100;\r\n",
             "\r\n--------------------------------------------------\r\n\r\n Mult-Segment "
             "config\r\n*--059--*     A1 Speed Set=0;\r\n",
             "\r\n*--074--*     C8 Speed Set=0;\r\n\r\n*--075--*     C1 Position Set=0;\r\n",
             "\r\n*--090--*     C8 Position Set=0;\r\n-----",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(ConfigTextFormat, PrintsEachFormAsTheFileDoes) {
    PersistentConfig config;
    config.inputMode[1] = 0xFFFFFFFF;  // four-byte mode codes print signed
    config.activeEdge[0] = 65535;      // 16-bit fields unsigned
    config.pwmTimeBase[1] = 255;       // 8-bit fields unsigned
    // Digit-coded fields print as lower-case hexadecimal without a prefix or leading zeros.
    config.profile[0].locPosition = 0x80000120;
    config.segSpeed[1][3] = EmptyValue;
    config.presetValue[2] = 0x1a;  // not a decimal digit: printed as it is
    const std::string text = formatConfigText(config);
    for (const char* entry :
         {"BInputMode=-1;", "A YXY=65535;", "C TimeS=255;", "A Location Position=80000120;",
          "C4 Speed Set=ffffffff;", "C CSet=1a;"}) {
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }
}

TEST(ConfigTextRoundTrip, EveryValueTheEditorsAllowSurvives) {
    ModuleConfig saved = samples::fullConfiguration();
    // Every hexadecimal digit used here is 0 to 9, the condition for a digit-coded value to
    // survive: 0x6550 is written as "6550" and read back as 0x6550.
    saved.profile[1] = {0x2000, 0x1, 0x50000, 0x6550, 0, 0, 0x8388607};
    saved.pulseMode[1] = {3, 0, 1, 0};
    saved.segPosition[1][0] = 0x80000001;

    ModuleConfig loaded;
    ASSERT_TRUE(parseConfigText(loaded, formatConfigText(saved)));
    EXPECT_EQ(loaded.persistent(), saved.persistent());

    // The reverse direction: a filled record receives the start values, which exposes any field
    // the reader fails to overwrite.
    ModuleConfig reloaded = samples::fullConfiguration();
    ASSERT_TRUE(parseConfigText(reloaded, formatConfigText(ModuleConfig{})));
    EXPECT_EQ(reloaded.persistent(), PersistentConfig{});
}

TEST(ConfigTextRoundTrip, EmptySegmentsComeBackAsZero) {
    ModuleConfig saved;
    saved.pulseMode[0].segCount = 2;
    // EmptyValue is written as "ffffffff", which has no decimal digit and so reads as 0. The text
    // form cannot bring the empty marker back.
    for (int j = 3; j < 8; ++j)
        saved.segSpeed[0][j] = saved.segPosition[0][j] = EmptyValue;
    ModuleConfig loaded;
    ASSERT_TRUE(parseConfigText(loaded, formatConfigText(saved)));
    for (int j = 3; j < 8; ++j) {
        EXPECT_EQ(loaded.segSpeed[0][j], 0u);
        EXPECT_EQ(loaded.segPosition[0][j], 0u);
    }
    EXPECT_EQ(loaded.pulseMode[0].segCount, 2);
}

// One edited entry and its outcome: the 1-based entry number, the raw text put between "=" and
// ";", the field name exactly as configFields() spells it, and the stored value after conversion
// and cutting.
struct ValueCase {
    int entry;
    const char* text;
    const char* field;
    uint32_t expected;
};

class ConfigTextValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ConfigTextValue, LandsInItsFieldConvertedAndCut) {
    const ValueCase& c = GetParam();
    ModuleConfig config;
    ASSERT_TRUE(parseConfigText(config, withValue(startValueFile(), c.entry, c.text)));
    uint32_t actual = 0;
    for (const ConfigField& field : configFields()) {
        if (field.name == c.field)
            actual = field.read(config);
    }
    EXPECT_EQ(actual, c.expected);
    // Every other field keeps its start value.
    PersistentConfig others = config.persistent();
    // Puts the start value back into the edited field only. The whole record must then equal the
    // start record, so a value that spilled into a neighbour fails the comparison.
    for (const ConfigField& field : configFields()) {
        if (field.name == c.field)
            field.write(others, field.read(PersistentConfig{}));
    }
    EXPECT_EQ(others, PersistentConfig{});
}

// Some results worked out: -5 in 16 bits is 65536 - 5 = 65531, 70000 keeps its low 16 bits and
// becomes 4464, and 257 in 8 bits becomes 1. Decimal values beyond the signed 32-bit range stop at
// its limits. Nine digits in a digit-coded entry push the first one out of the 32 bits, so
// 123456789 leaves 0x23456789.
INSTANTIATE_TEST_SUITE_P(
    Entries, ConfigTextValue,
    testing::Values(
        // Entries whose labels repeat are told apart by their order alone.
        ValueCase{39, "25", "filterTime[2]", 25}, ValueCase{55, "7", "pwmWidth[0]", 7},
        ValueCase{57, "300", "pwmPeriod[0]", 300}, ValueCase{43, "1", "countMode[2]", 1},
        ValueCase{83, "77", "segPosition[1][0]", 0x77},
        // Decimal conversion as the C library does it.
        ValueCase{31, "-5", "activeEdge[0]", 65531}, ValueCase{1, "-1", "inputMode[0]", 0xFFFFFFFF},
        ValueCase{2, " \t 42abc", "inputMode[1]", 42}, ValueCase{3, "+7", "inputMode[2]", 7},
        ValueCase{4, "", "inputMode[3]", 0}, ValueCase{5, "x3", "outputMode[0]", 0},
        ValueCase{6, "99999999999", "outputMode[1]", 0x7FFFFFFF},
        ValueCase{7, "-99999999999", "outputMode[2]", 0x80000000},
        // Truncation to the field's width.
        ValueCase{45, "70000", "matchHoldTime[0]", 70000 & 0xFFFF},
        ValueCase{53, "257", "pwmTimeBase[0]", 1},
        // Digit-coded entries: decimal digits become four-bit groups.
        ValueCase{11, "50000", "profile[0].maxSpeed", 0x50000},
        ValueCase{15, "80000120", "profile[0].locPosition", 0x80000120},
        ValueCase{49, "80000007", "presetValue[0]", 0x80000007},
        ValueCase{59, "ffffffff", "segSpeed[0][0]", 0},
        ValueCase{60, "123456789", "segSpeed[0][1]", 0x23456789}),
    [](const testing::TestParamInfo<ValueCase>& info) {
        // Test names must be unique within the suite, so an entry number can appear only once in
        // the list above.
        return "Entry" + std::to_string(info.param.entry);
    });

TEST(ConfigTextRead, LabelsAndSectionLinesAreNotExamined) {
    const ModuleConfig saved = samples::fullConfiguration();
    std::string edited = formatConfigText(saved);
    // The replacements differ in length from the originals and contain no "=" or ";", the two
    // characters the reader goes by.
    edited.replace(edited.find("A Start Speed"), 13, "Startgeschwindigkeit");
    edited.replace(edited.find(" InputMode Config "), 18, "anything at all");
    edited.replace(edited.find("*--041--*"), 9, "#41");

    ModuleConfig loaded;
    ASSERT_TRUE(parseConfigText(loaded, edited));
    EXPECT_EQ(loaded.persistent(), saved.persistent());

    std::string bare;
    for (int i = 1; i <= 90; ++i)
        bare += "=" + std::to_string(i % 4) + ";";
    // Values cycle through 1, 2, 3, 0, single digits that read the same in decimal and digit-coded
    // fields; entry 90 gets 90 % 4 = 2.
    ASSERT_TRUE(parseConfigText(loaded, bare));
    EXPECT_EQ(loaded.inputMode[0], 1u);
    EXPECT_EQ(loaded.segPosition[1][7], 2u);
}

TEST(ConfigTextRead, LeavesApplicationStateAlone) {
    ModuleConfig config = samples::fullConfiguration();
    config.slotBase = {1, 2, 3, 4};
    config.curSlot = 2;
    ASSERT_TRUE(parseConfigText(config, startValueFile()));
    EXPECT_EQ(config.slotBase, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(config.curSlot, 2);
    EXPECT_EQ(config.persistent(), PersistentConfig{});
}

TEST(ConfigTextRead, FailsWithTheRecordUnchangedWhenAValueIsMissing) {
    const std::string& full = startValueFile();
    const std::size_t lastSemicolon = full.rfind(';');
    std::string noLastEquals = full;
    // No "=" follows entry 90 in the file, so with this one gone the search for the last value
    // finds nothing.
    noLastEquals.erase(noLastEquals.rfind('='), 1);
    std::string zeroInside = full;
    zeroInside[zeroInside.find("*--090--*")] = '\0';
    const std::string cases[] = {
        "",
        full.substr(0, lastSemicolon),  // the 90th value has no ";"
        noLastEquals,                   // nor "="
        full.substr(0, full.find("*--050--*")),
        zeroInside,  // only the text before a zero byte counts
    };
    for (const std::string& text : cases) {
        // Most of these texts hold 49 or 89 readable values before the gap, so a reader that
        // stored values as it went would leave a changed record.
        ModuleConfig config = samples::fullConfiguration();
        const ModuleConfig before = config;
        EXPECT_FALSE(parseConfigText(config, text)) << text.size();
        EXPECT_EQ(config.persistent(), before.persistent());
    }

    // The explicit length is needed because the string would otherwise end at its leading zero
    // byte. A zero after the 90th value does no harm.
    std::string zeroAfter = full + std::string("\0=9;", 4);
    ModuleConfig config;
    EXPECT_TRUE(parseConfigText(config, zeroAfter));
}

TEST(ConfigTextRead, ValueEndsAtTheFirstSemicolonAndTheNextSearchStartsThere) {
    // Conversion stops at the second "=", giving 12. Were the next search to start inside this
    // value, 13 would land in inputMode[1] instead of 5. The extra ";" before each later "=" must
    // be skipped.
    std::string text = "=12=13;";  // one value "12=13"
    for (int i = 2; i <= 90; ++i)
        text += ";=5;";
    ModuleConfig config;
    ASSERT_TRUE(parseConfigText(config, text));
    EXPECT_EQ(config.inputMode[0], 12u);
    EXPECT_EQ(config.inputMode[1], 5u);
}

}  // namespace
}  // namespace merix
