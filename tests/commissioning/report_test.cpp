// The report's content and the caption-and-value tables every command prints.
#include "commissioning/report.h"

#include <gtest/gtest.h>

#include "app/text_service.h"
#include "config/config_fields.h"
#include "config_samples.h"
#include "ioassign/field_texts.h"

namespace merix::report {
namespace {

// Returns the first match as a pointer into the given rows, valid only while that vector lives and
// unchanged, or null if no row has the caption.
const Row* find(const std::vector<Row>& rows, const std::string& caption) {
    for (const Row& row : rows)
        if (row.caption == caption)
            return &row;
    return nullptr;
}

TEST(Report, EveryFieldOnceWithThePlaceAndTheConsistency) {
    const TextService builtIn;
    const io::FieldTextSource texts = io::fieldTextsOf(builtIn);
    ReportInput input;
    input.config = samples::fullConfiguration().persistent();
    input.slot = 1;
    // Shown in octal behind an R: 1792 is 3 * 512 + 4 * 64, so R3400.
    input.startAddress = 1792;
    input.source = "press.cfg";
    input.time = "2026-12-19 01:00:00+01:00";
    PersistentConfig plcCopy = input.config;
    // The PLC's copy departs from the configuration in this one field, so exactly one difference
    // is expected. The preset is shown by its hex digits, 0x2222 as 2222.
    plcCopy.presetValue[0] = 0x2222;
    input.plc = PlcFacts{"2", "Line B", 87, plcCopy};

    const Report report = buildReport(input, texts);
    EXPECT_EQ(report.title, "MERIX 模块调试报告");
    EXPECT_EQ(report.header, (std::vector<Row>{{"连接", "2"},
                                               {"PLC类型", "RM-6系列"},
                                               {"PLC名称", "Line B"},
                                               {"槽", "Slot1"},
                                               {"起始地址", "R3400"},
                                               {"文件", "press.cfg"},
                                               {"时间", "2026-12-19 01:00:00+01:00"}}));
    EXPECT_EQ(report.assignment.size(), 8u);
    // The two tables together have as many rows as there are fields, so a field left out or listed
    // twice would change the sum.
    EXPECT_EQ(report.assignment.size() + report.parameters.size(), kConfigFieldCount);
    ASSERT_NE(find(report.assignment, "IN:2"), nullptr);
    EXPECT_EQ(find(report.assignment, "IN:2")->value, "双相计数通道2");
    ASSERT_NE(find(report.parameters, "IN:0 计数器预设值"), nullptr);
    EXPECT_EQ(find(report.parameters, "IN:0 计数器预设值")->value, "1234");
    // Channel 1 is a pulse output, channel 2 a PWM output: one preview.
    EXPECT_EQ(report.pulseChannels, std::vector<int>{0});
    EXPECT_EQ(report.consistency, (Row{"与PLC的一致性", "不同"}));
    EXPECT_EQ(report.differences,
              (std::vector<io::ShownDifference>{{"IN:0 计数器预设值", "1234", "2222"}}));

    // The same input is changed step by step from here on: first an equal copy, then no PLC at
    // all. Without a PLC the rows that need one stay in the header and show "-".
    input.plc->plcCopy = input.config;
    EXPECT_EQ(buildReport(input, texts).consistency.value, "相同");
    input.plc.reset();
    input.startAddress.reset();
    const Report offline = buildReport(input, texts);
    EXPECT_EQ(offline.consistency.value, "未与PLC比较（离线）");
    EXPECT_TRUE(offline.differences.empty());
    EXPECT_EQ(*find(offline.header, "PLC名称"), (Row{"PLC名称", "-"}));
    EXPECT_EQ(*find(offline.header, "起始地址"), (Row{"起始地址", "-"}));
}

TEST(CaptionValueTable, ColumnsLineUpByDisplayWidth) {
    // A Chinese character takes two columns, so four of them make 8, while a symbol such as ≠
    // takes one.
    EXPECT_EQ(io::displayWidth("IN:0"), 4u);
    EXPECT_EQ(io::displayWidth("单相计数"), 8u);
    EXPECT_EQ(io::displayWidth("（离线）"), 8u);  // full-width brackets
    EXPECT_EQ(io::displayWidth("≠"), 1u);
    EXPECT_EQ(io::displayWidth("\xE4\xBA"), 2u);  // a cut character counts byte by byte

    // Each column is as wide as its widest cell plus two blanks. In the first that is "OUT:0 启动速度"
    // with 6 + 8 = 14 columns, so the second starts at column 16 and 参数 gets 12 blanks. The empty
    // last cell leaves no blanks at the end of its line.
    EXPECT_EQ(io::formatTable({{"参数", "a.txt", "b.cfg"},
                               {"IN:1", "单相计数通道2", "未 分 配"},
                               {"OUT:0 启动速度", "40", ""}}),
              "参数            a.txt          b.cfg\n"
              "IN:1            单相计数通道2  未 分 配\n"
              "OUT:0 启动速度  40\n");
    const TextService builtIn;
    EXPECT_EQ(io::differencesTable({{"IN:1", "1", "2"}}, "A", "B", io::fieldTextsOf(builtIn)),
              "参数  A  B\n"
              "IN:1  1  2\n");
    // Three values fill %1 to %3. A placeholder without a value stays in the text as it is.
    EXPECT_EQ(io::withValues("%1 %2 → %3 (%4)", {"x", "1", "2"}), "x 1 → 2 (%4)");
}

}  // namespace
}  // namespace merix::report
