/*
 * Pins down the table returned by configFields(): its 90 rows, their order, names, widths and
 * print forms, and the read and write functions that each row carries. The first two tests check
 * the rows themselves and then use them as accessors on a PersistentConfig. The later ones go
 * through formatFieldLines, formatFieldValue and differences, whose output follows the row order.
 * Row positions appear here as literal indices, so inserting or moving a row means renumbering
 * these expectations.
 */
#include "config/config_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config_samples.h"

namespace merix {
namespace {

TEST(ConfigFields, NinetyFieldsInDeclarationOrder) {
    const auto fields = configFields();
    ASSERT_EQ(fields.size(), 90u);
    // The samples sit at the edges of the groups, so a missing or extra row shifts a later name.
    // profile[0] starts at 8 and each profile has seven rows, which puts profile[1].locPosition at
    // 8 + 14 - 1 = 21.
    const std::pair<std::size_t, const char*> names[] = {
        {0, "inputMode[0]"},           {7, "outputMode[3]"},
        {8, "profile[0].startSpeed"},  {21, "profile[1].locPosition"},
        {25, "pulseMode[0].segCount"}, {30, "activeEdge[0]"},
        {34, "countRate[0]"},          {48, "presetValue[0]"},
        {52, "pwmTimeBase[0]"},        {57, "pwmPeriod[1]"},
        {58, "segSpeed[0][0]"},        {73, "segSpeed[1][7]"},
        {74, "segPosition[0][0]"},     {89, "segPosition[1][7]"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(fields[index].name, name);

    std::set<std::string_view> unique;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        unique.insert(fields[i].name);
        char number[16];
        // Tags count from 1, so row 0 must carry *--001--*. A tag is nine characters long, the
        // length compared below.
        std::snprintf(number, sizeof number, "*--%03zu--*", i + 1);
        EXPECT_EQ(fields[i].textLabel.substr(0, 9), number);
        EXPECT_EQ(fields[i].textLabel.back(), '=');
    }
    EXPECT_EQ(unique.size(), 90u);
}

TEST(ConfigFields, EachRowReachesItsOwnFieldWithItsWidth) {
    // Writing all ones into one field sets exactly that field to its maximum; a row pointing at
    // the wrong member, or a wrong width, shows up here.
    const auto fields = configFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ConfigField& field = fields[i];
        PersistentConfig config = PersistentConfig::zeroed();
        field.write(config, 0xFFFFFFFF);
        // Shifting a 32-bit value by 32 is undefined, hence the separate case; width 8 gives (1 <<
        // 8) - 1 = 255.
        const uint32_t max = field.width == 32 ? 0xFFFFFFFF : (1u << field.width) - 1;
        EXPECT_EQ(field.read(config), max) << field.name;
        for (std::size_t j = 0; j < fields.size(); ++j) {
            if (j == i)
                continue;
            EXPECT_EQ(fields[j].read(config), 0u) << field.name << " reaches " << fields[j].name;
        }
    }
    EXPECT_EQ(fields[52].width, 8);   // pwmTimeBase
    EXPECT_EQ(fields[30].width, 16);  // activeEdge
    EXPECT_EQ(fields[0].width, 32);   // inputMode
}

TEST(ConfigFields, FormsFollowTheRecord) {
    std::string digitCoded;
    for (const ConfigField& field : configFields()) {
        if (field.form == FieldForm::digitCoded)
            digitCoded += std::string(field.name) + " ";
    }
    // Fifty names: 2 * 7 profile values, 4 presets and 2 * 2 * 8 segment values. Comparing one
    // joined string makes a wrong order fail as well as a wrong form.
    std::string expected;
    for (int ch = 0; ch < 2; ++ch) {
        for (const char* f : {"startSpeed", "minSpeed", "maxSpeed", "accTime", "decTime",
                              "locSpeed", "locPosition"}) {
            expected += "profile[" + std::to_string(ch) + "]." + f + " ";
        }
    }
    for (int k = 0; k < 4; ++k)
        expected += "presetValue[" + std::to_string(k) + "] ";
    for (const char* f : {"segSpeed", "segPosition"}) {
        for (int ch = 0; ch < 2; ++ch) {
            for (int j = 0; j < 8; ++j) {
                expected +=
                    std::string(f) + "[" + std::to_string(ch) + "][" + std::to_string(j) + "] ";
            }
        }
    }
    EXPECT_EQ(digitCoded, expected);
}

TEST(ConfigFields, ShowLinesOfTheStartValues) {
    const std::string lines = formatFieldLines(PersistentConfig{});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 90);
    EXPECT_EQ(lines.substr(0, 15), "inputMode[0]=0\n");
    for (const char* line :
         {"\nprofile[0].startSpeed=0x00000040\n", "\nprofile[1].maxSpeed=0x00050000\n",
          "\npwmPeriod[1]=100\n", "\nsegPosition[1][7]=0x00000000\n"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line;
    }
    const ConfigField& mode = configFields()[0];
    // Unsigned here, whereas formatConfigText prints the same mode value as -1.
    EXPECT_EQ(formatFieldValue(mode, 0xFFFFFFFF), "4294967295");
    EXPECT_EQ(formatFieldValue(configFields()[58], EmptyValue), "0xffffffff");
}

TEST(ConfigFields, DifferencesNameEachChangedFieldInOrder) {
    const PersistentConfig a = samples::fullConfiguration();
    EXPECT_TRUE(differences(a, a).empty());

    PersistentConfig b = a;
    // Changed last row first; the result must still list row 2 before row 73.
    b.segSpeed[1][7] = 0x123;
    b.inputMode[2] = 4;
    const std::vector<FieldDifference> expected = {
        {"inputMode[2]", "2", "4"},
        {"segSpeed[1][7]", "0x00000000", "0x00000123"},
    };
    EXPECT_EQ(differences(a, b), expected);
    // Twelve fields have a nonzero start value; giving another field one changes this count.
    EXPECT_EQ(differences(PersistentConfig::zeroed(), PersistentConfig{}).size(), 12u);
}

}  // namespace
}  // namespace merix
