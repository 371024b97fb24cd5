/*
 * Compares the label of every configuration field with the text a person sees when the file is
 * opened. The table rows hold their labels in GBK, while the expected list is written in UTF-8, so
 * each label passes through gbkToUtf8 before the comparison. The list runs in row order, and
 * position i belongs to entry i + 1. A change to a label in the field table therefore needs the
 * same change at the same position here.
 */
#include <gtest/gtest.h>

#include "app/text_encoding.h"
#include "config/config_fields.h"

namespace merix {
namespace {

// The labels as a reader of the file sees them.
constexpr const char* kLabels[] = {
    "*--001--*    [输入模式] AInputMode=",
    "*--002--*    [输入模式] BInputMode=",
    "*--003--*    [输入模式] CInputMode=",
    "*--004--*    [输入模式] DInputMode=",
    "*--005--*    [输出模式] AOutputMode=",
    "*--006--*    [输出模式] BOutputMode=",
    "*--007--*    [输出模式] COutputMode=",
    "*--008--*    [输出模式] DOutputMode=",
    "*--009--*    [起始速度] A Start Speed=",
    "*--010--*    [最小速度] A Min Speed=",
    "*--011--*    [最大速度] A Max Speed=",
    "*--012--*    [加速时间] A Acc Time=",
    "*--013--*    [减速时间] A Dec Time=",
    "*--014--*    [定位速度] A Location Speed=",
    "*--015--*    [定位位置] A Location Position=",
    "*--016--*    [起始速度] C Start Speed=",
    "*--017--*    [最小速度] C Min Speed=",
    "*--018--*    [最大速度] C Max Speed=",
    "*--019--*    [加速时间] C Acc Time=",
    "*--020--*    [减速时间] C Dec Time=",
    "*--021--*    [定位速度] C Location Speed=",
    "*--022--*    [定位位置] C Location Position=",
    "*--023--*    [运行模式] A Run Mode=",
    "*--024--*    [数据模式] A Data Mode=",
    "*--025--*    [定位模式] A Location Mode=",
    "*--026--*    [段数选择] A Segment Number=",
    "*--027--*     C Run Mode=",
    "*--028--*     C Data Mode=",
    "*--029--*     C Location Mode=",
    "*--030--*     C Segment Number=",
    "*--031--*     A YXY=",
    "*--032--*     B YXY=",
    "*--033--*     C YXY=",
    "*--034--*     D YXY=",
    "*--035--*     A Rate=",
    "*--036--*     C Rate=",
    "*--037--*     A Ftime=",
    "*--038--*     B Ftime=",
    "*--039--*     C Ftime=",
    "*--040--*     D Ftime=",
    "*--041--*    A CMode=",
    "*--042--*     B CMode=",
    "*--043--*     C CMode=",
    "*--044--*     D CMode=",
    "*--045--*     A Ktime=",
    "*--046--*     B Ktime=",
    "*--047--*     C Ktime=",
    "*--048--*     D Ktime=",
    "*--049--*     A CSet=",
    "*--050--*     B CSet=",
    "*--051--*     C CSet=",
    "*--052--*     D CSet=",
    "*--053--*     A TimeS=",
    "*--054--*     C TimeS=",
    "*--055--*     C CMode=",
    "*--056--*     D CMode=",
    "*--057--*     C CMode=",
    "*--058--*     D CMode=",
    "*--059--*     A1 Speed Set=",
    "*--060--*     A2 Speed Set=",
    "*--061--*     A3 Speed Set=",
    "*--062--*     A4 Speed Set=",
    "*--063--*     A5 Speed Set=",
    "*--064--*     A6 Speed Set=",
    "*--065--*     A7 Speed Set=",
    "*--066--*     A8 Speed Set=",
    "*--067--*     C1 Speed Set=",
    "*--068--*     C2 Speed Set=",
    "*--069--*     C3 Speed Set=",
    "*--070--*     C4 Speed Set=",
    "*--071--*     C5 Speed Set=",
    "*--072--*     C6 Speed Set=",
    "*--073--*     C7 Speed Set=",
    "*--074--*     C8 Speed Set=",
    "*--075--*     C1 Position Set=",
    "*--076--*     C2 Position Set=",
    "*--077--*     C3 Position Set=",
    "*--078--*     C4 Position Set=",
    "*--079--*     C5 Position Set=",
    "*--080--*     C6 Position Set=",
    "*--081--*     C7 Position Set=",
    "*--082--*     C8 Position Set=",
    "*--083--*     C1 Position Set=",
    "*--084--*     C2 Position Set=",
    "*--085--*     C3 Position Set=",
    "*--086--*     C4 Position Set=",
    "*--087--*     C5 Position Set=",
    "*--088--*     C6 Position Set=",
    "*--089--*     C7 Position Set=",
    "*--090--*     C8 Position Set=",
};

// Names repeat and spacing varies, and both are part of what is compared. "C CMode=" occurs at
// entries 43, 55 and 57, so only the number in front tells them apart. Entry 41 has four spaces
// after its tag where entry 42 has five; evening that out on one side alone makes the test fail.
TEST(ConfigTextLabels, EveryLabelReadsAsTheFileShowsIt) {
    const auto fields = configFields();
    // Has to stop the test on a mismatch, because the loop uses one index for both arrays and a
    // longer field table would run past the end of kLabels.
    ASSERT_EQ(std::size(kLabels), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Only entries 1 to 26 contain Chinese text that the conversion alters; the others are
        // plain ASCII and come through unchanged. The number printed on failure is the entry
        // number, so i = 40 reports 41.
        EXPECT_EQ(gbkToUtf8(fields[i].textLabel), kLabels[i]) << i + 1;
    }
}

}  // namespace
}  // namespace merix
