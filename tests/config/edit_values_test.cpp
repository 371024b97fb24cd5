/*
 * Checks how the digit, signed-digit and octal edits turn typed text into numbers and back, and
 * which keystrokes they let in. Both digit edits code a number with one decimal digit per hex
 * digit, so 120 becomes 0x120, while the octal edit yields a plain integer. The conversion tests
 * run tables of cases through getValue and setValue and compare exact results. The filter test
 * hands acceptsChar the text as it stands before the keystroke, and the last test follows a signed
 * text from keystroke through warning to value.
 */
#include "config/edit_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "config/module_config.h"

namespace merix {
namespace {

// The text is read as a decimal integer up to the first character that does not fit, cut to its
// low 23 bits and then recoded digit by digit. 8388608 is 0x800000, whose low 23 bits are zero, so
// it reads as 0; 9000000 leaves 9000000 - 8388608 = 611392. Three leading minus signs mean an
// empty field even with more text behind them, but two are merely text without a number and give
// 0.
TEST(DigitEdit, GetValue) {
    struct Case {
        std::string text;
        uint32_t value;
    };
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"0", 0},
                                           {"1234567", 0x1234567},
                                           {"9000000", 0x611392},  // low 23 bits of 9000000
                                           {"8388607", 0x8388607},
                                           {"8388608", 0},
                                           {"---", EmptyValue},
                                           {"----5", EmptyValue},
                                           {"--5", 0},
                                           {"  42", 0x42},
                                           {"+42", 0x42},
                                           {"-1", 0x8388607},  // -1 AND 0x7FFFFF
                                           {"12.5", 0x12},
                                           {"12a3", 0x12},
                                           {"x12", 0},
                                           {"99999999999", 0x8388607}}) {  // saturates, then cut
        EXPECT_EQ(digit_edit::getValue(c.text), c.value) << c.text;
    }
}

// The 23-bit limit belongs to the decimal number, not to its code, so showing must not mask the
// code: 0x900000 cut to 23 bits would leave 0x100000 and show 100000. EmptyValue shows as 0, so an
// empty field does not come back as minus signs.
TEST(DigitEdit, SetValue) {
    struct Case {
        uint32_t value;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {0x1234567, "1234567"},
                                           {0x50000, "50000"},
                                           {0x8388607, "8388607"},
                                           {0x1000000, "1000000"},  // every digit shown
                                           {0x900000, "900000"},
                                           {EmptyValue, "0"},
                                           {0x80000120, "120"}}) {  // direction bit not shown
        EXPECT_EQ(digit_edit::setValue(c.value), c.text) << std::hex << c.value;
    }
}

TEST(DigitEdit, EveryValueInRangeSurvivesShowingAndReading) {
    for (uint32_t n : {0u, 7u, 799999u, 800000u, 1000000u, 4999999u, 8388607u}) {
        // Reading the decimal digits in base 16 builds the code without help from the edit under
        // test: 799999 becomes 0x799999.
        const uint32_t coded = std::stoul(std::to_string(n), nullptr, 16);
        EXPECT_EQ(digit_edit::getValue(digit_edit::setValue(coded)), coded) << n;
    }
}

TEST(SignedDigitEdit, GetValue) {
    struct Case {
        std::string text;
        EditValue expected;
    };
    const auto bad = EditValue{0, msg::kBadNumberFormat};
    for (const Case& c : std::vector<Case>{{"", {0, {}}},
                                           {"120", {0x120, {}}},
                                           {"-120", {0x80000120, {}}},
                                           {"-", {0x80000000, {}}},
                                           {"---", {EmptyValue, {}}},
                                           {"1-2", {0x102, {}}},  // the sign takes a position
                                           {"a1", {0x01, {}}},
                                           {"1a", {0x10, {}}},
                                           {"12.5", {0x1205, {}}},
                                           {"-1a", bad},
                                           {"--1", bad},
                                           {"-1 ", bad},
                                           {"-12345678", {0x92345678, {}}},
                                           {"123456789", {0x23456789, {}}}}) {
        EXPECT_EQ(signed_digit_edit::getValue(c.text), c.expected) << c.text;
    }
}

// A set top bit shows as a minus followed by the low 28 bits, so 0x99999999 gives seven nines and
// not eight. With the top bit clear all eight hex digits are shown. Hex digits above 9 are no
// decimal code, yet they are printed as letters and not refused.
TEST(SignedDigitEdit, SetValue) {
    struct Case {
        uint32_t value;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {0x120, "120"},
                                           {0x80000120, "-120"},
                                           {0x99999999, "-9999999"},
                                           {0x80000000, "-0"},
                                           {0xFFFFFFFE, "-ffffffe"},
                                           {EmptyValue, "0"},
                                           {0x7FFFFFFF, "7fffffff"}}) {
        EXPECT_EQ(signed_digit_edit::setValue(c.value), c.text) << std::hex << c.value;
    }
}

// The results fit a scan from the last character backwards that stops at the first one that is no
// octal digit: 12.5 gives 5, and 18 gives 0 because its 8 stops the scan at once. A minus negates
// only in first place. 3200 is 3 * 512 + 2 * 64 = 1664.
TEST(OctalEdit, GetAndSetValue) {
    struct Case {
        std::string text;
        std::optional<int32_t> value;
    };
    // The limit is the value and not the length: fourteen characters with leading zeros pass,
    // while 40000003200 is 2^32 + 1664 and would pass for 1664 if merely cut to 32 bits.
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"3200", 1664},
                                           {"13777", 6143},
                                           {"-17", -15},
                                           {"12.5", 5},
                                           {"1-7", 7},  // a minus sign later on ends the scan
                                           {"18", 0},
                                           {"-", 0},
                                           {"37777777777", -1},
                                           {"00000000003200", 1664},
                                           // Beyond 32 bits: no value, not what the cut leaves.
                                           {"40000000000", std::nullopt},
                                           {"40000003200", std::nullopt},
                                           {"100000000000", std::nullopt},
                                           {"-40000000000", std::nullopt},
                                           {"777777777777", std::nullopt}}) {
        EXPECT_EQ(octal_edit::getValue(c.text), c.value) << c.text;
    }
    EXPECT_EQ(octal_edit::setValue(1664), "3200");
    EXPECT_EQ(octal_edit::setValue(0), "0");
    // Negative numbers are shown as their unsigned 32-bit pattern, without a minus: -15 is 2^32 -
    // 15, which is 37777777761 in octal.
    EXPECT_EQ(octal_edit::setValue(-1), "37777777777");
    EXPECT_EQ(octal_edit::setValue(-15), "37777777761");
}

// The filters judge the text before the character goes in.
TEST(EditFilters, CharactersAndLengths) {
    struct Case {
        const char* field;
        std::function<bool(std::string_view, char32_t)> accepts;
        std::string text;
        char32_t ch;
        bool passed;
    };
    // The signed filter has a third, defaulted parameter for the insert position. Default
    // arguments are not part of a function's type, so a std::function of two parameters cannot
    // hold it directly and these lambdas make the call.
    const auto signedAtEnd = [](std::string_view text, char32_t ch) {
        return signed_digit_edit::acceptsChar(text, ch);
    };
    const auto signedAtStart = [](std::string_view text, char32_t ch) {
        return signed_digit_edit::acceptsChar(text, ch, 0);
    };
    // A digit field takes seven characters, a signed one eight if the first is a minus, an octal
    // one eleven. At the limit backspace still passes in all three, a dot in the two digit fields
    // only. Three CJK characters are nine UTF-8 bytes, so a filter counting bytes would wrongly
    // refuse the next digit.
    const std::vector<Case> cases{
        {"digit", digit_edit::acceptsChar, "", U'5', true},
        {"digit", digit_edit::acceptsChar, "", U'-', false},
        {"digit", digit_edit::acceptsChar, "", U'a', false},
        {"digit", digit_edit::acceptsChar, "123456", U'7', true},
        {"digit", digit_edit::acceptsChar, "1234567", U'8', false},
        {"digit", digit_edit::acceptsChar, "1234567", U'.', true},
        {"digit", digit_edit::acceptsChar, "1234567", kBackspace, true},
        {"digit", digit_edit::acceptsChar, "", 22, false},  // Ctrl+V
        {"signed", signedAtEnd, "", U'-', true},
        {"signed", signedAtEnd, "1", U'-', true},
        {"signed", signedAtEnd, "", U'+', false},
        {"signed", signedAtEnd, "-1234567", U'8', false},
        // An eighth character only beside a leading sign: eight digits have no room for it.
        {"signed", signedAtEnd, "1234567", U'8', false},
        {"signed", signedAtEnd, "1234567", U'-', false},
        {"signed", signedAtStart, "1234567", U'-', true},
        {"signed", signedAtStart, "1234567", U'8', false},
        {"signed", signedAtEnd, "-123456", U'7', true},
        {"signed", signedAtEnd, "-1234567", U'.', true},
        {"signed", signedAtEnd, "-1234567", kBackspace, true},
        {"octal", octal_edit::acceptsChar, "", U'7', true},
        {"octal", octal_edit::acceptsChar, "", U'8', false},
        {"octal", octal_edit::acceptsChar, "", U'.', true},
        {"octal", octal_edit::acceptsChar, "", U'-', false},
        {"octal", octal_edit::acceptsChar, "1234567012", U'3', true},
        {"octal", octal_edit::acceptsChar, "12345670123", U'4', false},
        {"octal", octal_edit::acceptsChar, "12345670123", U'.', false},
        {"octal", octal_edit::acceptsChar, "12345670123", kBackspace, true},
        // Lengths count characters, not bytes.
        {"digit", digit_edit::acceptsChar, "一二三", U'1', true},
        {"digit", digit_edit::acceptsChar, "一二三四五六七", U'1', false},
    };
    for (const Case& c : cases) {
        // The character is printed as a number, which keeps control characters such as 22 readable
        // in a failure.
        EXPECT_EQ(c.accepts(c.text, c.ch), c.passed)
            << c.field << " \"" << c.text << "\" + " << static_cast<uint32_t>(c.ch);
    }
}

TEST(EditFilters, SignedFieldWarnsOfALaterMinusSignAndKeepsIt) {
    // Typing 1, then -, then 2.
    std::string text;
    std::vector<std::optional<int>> shown;
    for (char32_t ch : {U'1', U'-', U'2'}) {
        // Fatal on refusal, because the later steps build on the text so far.
        ASSERT_TRUE(signed_digit_edit::acceptsChar(text, ch));
        text.push_back(static_cast<char>(ch));
        // Asked after the insertion, so the text already holds the character. The 2 draws the
        // warning again because the text still has a minus behind its first place.
        shown.push_back(signed_digit_edit::messageAfterInsert(text, ch));
    }
    EXPECT_EQ(shown, (std::vector<std::optional<int>>{std::nullopt, msg::kMinusNotFirst,
                                                      msg::kMinusNotFirst}));
    EXPECT_EQ(signed_digit_edit::getValue(text), (EditValue{0x102, {}}));

    EXPECT_EQ(signed_digit_edit::messageAfterInsert("-5", U'5'), std::nullopt);
    EXPECT_EQ(signed_digit_edit::messageAfterInsert("5-.", U'.'),
              std::nullopt);  // only after digit or sign
    // The built-in texts of the two ids, which a language file replaces.
    EXPECT_EQ(builtInMessage(msg::kMinusNotFirst),
              "\xE9\x9D\x9E\xE9\xA6\x96\xE4\xBD\x8D\xE4\xB8\x8D\xE8\x83\xBD"
              "\xE4\xB8\xBA\xE8\xB4\x9F\xE5\x8F\xB7\xEF\xBC\x81");
    EXPECT_EQ(builtInMessage(msg::kBadNumberFormat),
              "\xE8\xBE\x93\xE5\x85\xA5\xE6\x95\xB0\xE6\x8D\xAE\xE6\xA0\xBC"
              "\xE5\xBC\x8F\xE6\x9C\x89\xE8\xAF\xAF\xEF\xBC\x81");
}

}  // namespace
}  // namespace merix
