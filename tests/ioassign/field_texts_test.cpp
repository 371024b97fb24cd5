// Every field as a user reads it: the caption of the control that edits it, with the input or
// output it belongs to, and its value as that control shows it.
#include "ioassign/field_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/text_service.h"
#include "temp_folder.h"

namespace merix::io {

// GoogleTest finds this printer through the namespace of its argument, so it must stay in
// merix::io and outside the unnamed namespace below. Without it, a failed comparison would not
// show the texts in this form.
void PrintTo(const ShownDifference& d, std::ostream* out) {
    *out << '{' << d.caption << " | " << d.valueA << " | " << d.valueB << '}';
}

namespace {

// Looks a field up by its full name, index included, such as "inputMode[1]". The name must be one
// that configFields() lists.
const ConfigField& field(std::string_view name) {
    const auto fields = configFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const ConfigField& f) { return f.name == name; });
    EXPECT_NE(it, fields.end()) << name;
    return *it;
}

TEST(FieldTexts, CaptionsAndValuesAsTheWindowsShowThem) {
    const TextService builtIn;
    const FieldTextSource texts = fieldTextsOf(builtIn);
    struct Case {
        std::string_view name;
        uint32_t value;
        std::string caption, shown;
    };
    // Speeds and positions are digit-coded, so 0x1234 shows as 1234, while filter times and PWM
    // values are plain numbers. The top bit is the sign: 0x80000120 shows as -120, but a segment
    // position shows the direction as a word. Segment counts start at 0, so 7 is the item for
    // eight segments. A code outside its list, like 8 here, shows as the bare number.
    const std::vector<Case> cases{
        {"inputMode[1]", 1, "IN:1", "单相计数通道2"},
        {"inputMode[1]", 0, "IN:1", "未 分 配"},
        {"inputMode[3]", 5, "IN:3", "计数器复位输入"},
        {"inputMode[0]", 4, "IN:0", "4"},  // A offers no interrupt input
        {"outputMode[2]", 4, "OUT:2", "PWM输出"},
        {"profile[0].startSpeed", 0x1234, "OUT:0 启动速度", "1234"},
        {"profile[1].locPosition", 0x80000120, "OUT:2 定位位置", "-120"},
        {"profile[1].maxSpeed", EmptyValue, "OUT:2 最高速度", "0"},
        {"pulseMode[0].runMode", 2, "OUT:0 运行模式", "多段定位"},
        {"pulseMode[1].dataMode", 1, "OUT:2 数据模式", "相对"},
        {"pulseMode[0].locMode", 1, "OUT:0 定位模式", "脉冲和方向"},
        {"pulseMode[0].segCount", 7, "OUT:0 段数设置", "8段"},
        {"pulseMode[0].segCount", 8, "OUT:0 段数设置", "8"},
        {"segSpeed[1][4]", 0x500, "OUT:2 速度设定 5段", "500"},
        {"segPosition[0][0]", 0x80000300, "OUT:0 位置设定 1段", "300 反向"},
        {"segPosition[0][1]", 0x300, "OUT:0 位置设定 2段", "300"},
        {"activeEdge[2]", 1, "IN:2 有效沿", "下降沿"},
        {"countRate[1]", 1, "IN:2 倍数选择", "4倍计数"},
        {"filterTime[3]", 12, "IN:3 滤波时间", "12ms"},
        {"countMode[0]", 1, "IN:0 计数模式", "计数复位"},
        {"matchHoldTime[1]", 250, "IN:1 一致输出时间", "250"},
        {"presetValue[2]", 0x80000042, "IN:2 计数器预设值", "-42"},
        {"pwmTimeBase[1]", 1, "OUT:2 时间单位", "51.2 μs"},
        {"pwmWidth[0]", 300, "OUT:0 脉宽", "300"},
        {"pwmPeriod[1]", 65535, "OUT:2 周期", "65535"},
    };
    for (const Case& c : cases) {
        const ConfigField& f = field(c.name);
        // Starts from default values for each case and sets the field through its own write(), so
        // the test depends on the name alone and not on the struct behind it.
        PersistentConfig config;
        f.write(config, c.value);
        EXPECT_EQ(fieldCaption(f, texts), c.caption) << c.name;
        EXPECT_EQ(shownFieldValue(f, config, texts), c.shown) << c.name << " = " << c.value;
    }

    // Every field has a caption of its own, so that a list of differences never names two alike.
    std::set<std::string> captions;
    // insert() reports false for a caption that is already in the set, which names the second
    // field of a pair that reads alike.
    for (const ConfigField& f : configFields())
        EXPECT_TRUE(captions.insert(fieldCaption(f, texts)).second) << f.name;
}

TEST(FieldTexts, DifferencesInTheUsersWordsAndLanguage) {
    PersistentConfig screen, plc;
    screen.inputMode[1] = 1;
    screen.filterTime[1] = 3;
    const TextService builtIn;
    // Two fields were changed, and the list holds just these, with the value of the first
    // configuration before that of the second. Fields equal on both sides are left out.
    EXPECT_EQ(shownDifferences(screen, plc, fieldTextsOf(builtIn)),
              (std::vector<ShownDifference>{{"IN:1", "单相计数通道2", "未 分 配"},
                                            {"IN:1 滤波时间", "3ms", "0ms"}}));
    EXPECT_TRUE(shownDifferences(screen, screen, fieldTextsOf(builtIn)).empty());
    EXPECT_EQ(differenceLine({"IN:1", "单相计数通道2", "未 分 配"}, fieldTextsOf(builtIn)),
              "IN:1 单相计数通道2 ≠ 未 分 配");
    // Codes mean a list item; numbers, and codes no list offers, mean nothing more.
    EXPECT_EQ(codeMeaning(field("inputMode[1]"), screen, fieldTextsOf(builtIn)), "单相计数通道2");
    EXPECT_EQ(codeMeaning(field("filterTime[1]"), screen, fieldTextsOf(builtIn)), std::nullopt);
    PersistentConfig badCode;
    // 7 is not an item of the counting mode list, so there is no meaning to give. This differs
    // from the value shown in a control, which falls back to the number.
    badCode.countMode[0] = 7;
    EXPECT_EQ(codeMeaning(field("countMode[0]"), badCode, fieldTextsOf(builtIn)), std::nullopt);

    test::TempFolder folder;
    // The file replaces just the four texts used here. Two of them end in a colon: it stays on the
    // input's name but is dropped from the end of the joined caption, giving "IN B: Filter time".
    const auto file = folder.write("lang.en",
                                   "[String]\nIDD102_1032=IN B:\n[Msg]\nMSG1067=Counter 2\n"
                                   "MSG1001=Unassigned\nMSG1088=Filter time:\n");
    const TextService english(file.string());
    // The same two configurations as above, so language is the one thing that changes; the unit in
    // "3ms" stays.
    EXPECT_EQ(shownDifferences(screen, plc, fieldTextsOf(english)),
              (std::vector<ShownDifference>{{"IN B:", "Counter 2", "Unassigned"},
                                            {"IN B: Filter time", "3ms", "0ms"}}));
}

}  // namespace
}  // namespace merix::io
