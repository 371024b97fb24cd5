/*
 * Describes the persistent part of a configuration as one constant table, so that other code can
 * walk a record without naming its members. A macro turns one member expression into a row that
 * holds the name, the label, the number form, the bit width and a pair of accessors. The text
 * reader and writer take the table through configFields and go by index, while the line formatter
 * and the comparison loop over it here. Row order is thus part of the text format: the reader
 * gives the first value it finds to row 0, the second to row 1, so moving a row changes what
 * existing files mean.
 */
#include "config/config_fields.h"

#include <cstdio>
#include <type_traits>
#include <utility>

namespace merix {
namespace {

// The bracketed Chinese names of entries 001 to 026, as GBK bytes.
#define TAG_INPUT_MODE "[\xca\xe4\xc8\xeb\xc4\xa3\xca\xbd]"     // [输入模式]
// Each tag is ten bytes: two brackets around four characters of two bytes each. Escapes fix these
// bytes whatever encoding the source is saved in. A hex escape runs on for as long as hex digits
// follow, so the closing "]" also ends the last one; a letter from a to f in its place would be
// taken into the escape.
#define TAG_OUTPUT_MODE "[\xca\xe4\xb3\xf6\xc4\xa3\xca\xbd]"    // [输出模式]
// The seven tags from here to TAG_LOC_POSITION serve two runs of rows in the same order: entries
// 009 to 015 for profile[0] and 016 to 022 for profile[1].
#define TAG_START_SPEED "[\xc6\xf0\xca\xbc\xcb\xd9\xb6\xc8]"    // [起始速度]
#define TAG_MIN_SPEED "[\xd7\xee\xd0\xa1\xcb\xd9\xb6\xc8]"      // [最小速度]
#define TAG_MAX_SPEED "[\xd7\xee\xb4\xf3\xcb\xd9\xb6\xc8]"      // [最大速度]
#define TAG_ACC_TIME "[\xbc\xd3\xcb\xd9\xca\xb1\xbc\xe4]"       // [加速时间]
#define TAG_DEC_TIME "[\xbc\xf5\xcb\xd9\xca\xb1\xbc\xe4]"       // [减速时间]
#define TAG_LOC_SPEED "[\xb6\xa8\xce\xbb\xcb\xd9\xb6\xc8]"      // [定位速度]
#define TAG_LOC_POSITION "[\xb6\xa8\xce\xbb\xce\xbb\xd6\xc3]"   // [定位位置]
// The four tags from here on are used once each, in entries 023 to 026 for pulseMode[0]. The
// matching rows for pulseMode[1], 027 to 030, carry plain labels.
#define TAG_RUN_MODE "[\xd4\xcb\xd0\xd0\xc4\xa3\xca\xbd]"       // [运行模式]
#define TAG_DATA_MODE "[\xca\xfd\xbe\xdd\xc4\xa3\xca\xbd]"      // [数据模式]
#define TAG_LOC_MODE "[\xb6\xa8\xce\xbb\xc4\xa3\xca\xbd]"       // [定位模式]
#define TAG_SEGMENT_COUNT "[\xb6\xce\xca\xfd\xd1\xa1\xd4\xf1]"  // [段数选择]

// The decltype of an array element such as inputMode[0] is a reference, that of a member such as
// profile[0].startSpeed its declared type. Stripping the reference gives both kinds of row a value
// type that the writer can cast to. For an unsigned field the cast keeps the low bits: 300 written
// to an 8-bit field is stored as 44. The accessors capture nothing, so they convert to the plain
// function pointers a row stores. They carry values as uint32_t, so a field wider than 32 bits
// would lose its upper part.
template <class T>
using FieldType = std::remove_cvref_t<T>;

// One row: the member expression names the field and gives its width and its accessors.
// clang-format off
#define MERIX_FIELD(member, form, label)                                                     \
    ConfigField{#member, label, FieldForm::form,                                             \
        uint8_t{8 * sizeof(FieldType<decltype(std::declval<PersistentConfig&>().member)>)},  \
        [](const PersistentConfig& c) -> uint32_t { return c.member; },                      \
        [](PersistentConfig& c, uint32_t v) {                                                \
            c.member = static_cast<FieldType<decltype(c.member)>>(v);                        \
        }}
// clang-format on

constexpr std::array<ConfigField, kConfigFieldCount> kFields{{
    MERIX_FIELD(inputMode[0], plain, "*--001--*    " TAG_INPUT_MODE " AInputMode="),
    MERIX_FIELD(inputMode[1], plain, "*--002--*    " TAG_INPUT_MODE " BInputMode="),
    MERIX_FIELD(inputMode[2], plain, "*--003--*    " TAG_INPUT_MODE " CInputMode="),
    MERIX_FIELD(inputMode[3], plain, "*--004--*    " TAG_INPUT_MODE " DInputMode="),
    MERIX_FIELD(outputMode[0], plain, "*--005--*    " TAG_OUTPUT_MODE " AOutputMode="),
    MERIX_FIELD(outputMode[1], plain, "*--006--*    " TAG_OUTPUT_MODE " BOutputMode="),
    MERIX_FIELD(outputMode[2], plain, "*--007--*    " TAG_OUTPUT_MODE " COutputMode="),
    MERIX_FIELD(outputMode[3], plain, "*--008--*    " TAG_OUTPUT_MODE " DOutputMode="),
    MERIX_FIELD(profile[0].startSpeed, digitCoded,
                "*--009--*    " TAG_START_SPEED " A Start Speed="),
    MERIX_FIELD(profile[0].minSpeed, digitCoded, "*--010--*    " TAG_MIN_SPEED " A Min Speed="),
    MERIX_FIELD(profile[0].maxSpeed, digitCoded, "*--011--*    " TAG_MAX_SPEED " A Max Speed="),
    MERIX_FIELD(profile[0].accTime, digitCoded, "*--012--*    " TAG_ACC_TIME " A Acc Time="),
    MERIX_FIELD(profile[0].decTime, digitCoded, "*--013--*    " TAG_DEC_TIME " A Dec Time="),
    MERIX_FIELD(profile[0].locSpeed, digitCoded,
                "*--014--*    " TAG_LOC_SPEED " A Location Speed="),
    MERIX_FIELD(profile[0].locPosition, digitCoded,
                "*--015--*    " TAG_LOC_POSITION " A Location Position="),
    MERIX_FIELD(profile[1].startSpeed, digitCoded,
                "*--016--*    " TAG_START_SPEED " C Start Speed="),
    MERIX_FIELD(profile[1].minSpeed, digitCoded, "*--017--*    " TAG_MIN_SPEED " C Min Speed="),
    MERIX_FIELD(profile[1].maxSpeed, digitCoded, "*--018--*    " TAG_MAX_SPEED " C Max Speed="),
    MERIX_FIELD(profile[1].accTime, digitCoded, "*--019--*    " TAG_ACC_TIME " C Acc Time="),
    MERIX_FIELD(profile[1].decTime, digitCoded, "*--020--*    " TAG_DEC_TIME " C Dec Time="),
    MERIX_FIELD(profile[1].locSpeed, digitCoded,
                "*--021--*    " TAG_LOC_SPEED " C Location Speed="),
    MERIX_FIELD(profile[1].locPosition, digitCoded,
                "*--022--*    " TAG_LOC_POSITION " C Location Position="),
    MERIX_FIELD(pulseMode[0].runMode, plain, "*--023--*    " TAG_RUN_MODE " A Run Mode="),
    MERIX_FIELD(pulseMode[0].dataMode, plain, "*--024--*    " TAG_DATA_MODE " A Data Mode="),
    MERIX_FIELD(pulseMode[0].locMode, plain, "*--025--*    " TAG_LOC_MODE " A Location Mode="),
    MERIX_FIELD(pulseMode[0].segCount, plain,
                "*--026--*    " TAG_SEGMENT_COUNT " A Segment Number="),
    MERIX_FIELD(pulseMode[1].runMode, plain, "*--027--*     C Run Mode="),
    MERIX_FIELD(pulseMode[1].dataMode, plain, "*--028--*     C Data Mode="),
    MERIX_FIELD(pulseMode[1].locMode, plain, "*--029--*     C Location Mode="),
    MERIX_FIELD(pulseMode[1].segCount, plain, "*--030--*     C Segment Number="),
    MERIX_FIELD(activeEdge[0], plain, "*--031--*     A YXY="),
    MERIX_FIELD(activeEdge[1], plain, "*--032--*     B YXY="),
    MERIX_FIELD(activeEdge[2], plain, "*--033--*     C YXY="),
    MERIX_FIELD(activeEdge[3], plain, "*--034--*     D YXY="),
    MERIX_FIELD(countRate[0], plain, "*--035--*     A Rate="),
    MERIX_FIELD(countRate[1], plain, "*--036--*     C Rate="),
    MERIX_FIELD(filterTime[0], plain, "*--037--*     A Ftime="),
    MERIX_FIELD(filterTime[1], plain, "*--038--*     B Ftime="),
    MERIX_FIELD(filterTime[2], plain, "*--039--*     C Ftime="),
    MERIX_FIELD(filterTime[3], plain, "*--040--*     D Ftime="),
    MERIX_FIELD(countMode[0], plain, "*--041--*    A CMode="),
    MERIX_FIELD(countMode[1], plain, "*--042--*     B CMode="),
    MERIX_FIELD(countMode[2], plain, "*--043--*     C CMode="),
    MERIX_FIELD(countMode[3], plain, "*--044--*     D CMode="),
    MERIX_FIELD(matchHoldTime[0], plain, "*--045--*     A Ktime="),
    MERIX_FIELD(matchHoldTime[1], plain, "*--046--*     B Ktime="),
    MERIX_FIELD(matchHoldTime[2], plain, "*--047--*     C Ktime="),
    MERIX_FIELD(matchHoldTime[3], plain, "*--048--*     D Ktime="),
    MERIX_FIELD(presetValue[0], digitCoded, "*--049--*     A CSet="),
    MERIX_FIELD(presetValue[1], digitCoded, "*--050--*     B CSet="),
    MERIX_FIELD(presetValue[2], digitCoded, "*--051--*     C CSet="),
    MERIX_FIELD(presetValue[3], digitCoded, "*--052--*     D CSet="),
    MERIX_FIELD(pwmTimeBase[0], plain, "*--053--*     A TimeS="),
    MERIX_FIELD(pwmTimeBase[1], plain, "*--054--*     C TimeS="),
    MERIX_FIELD(pwmWidth[0], plain, "*--055--*     C CMode="),
    MERIX_FIELD(pwmWidth[1], plain, "*--056--*     D CMode="),
    MERIX_FIELD(pwmPeriod[0], plain, "*--057--*     C CMode="),
    MERIX_FIELD(pwmPeriod[1], plain, "*--058--*     D CMode="),
    MERIX_FIELD(segSpeed[0][0], digitCoded, "*--059--*     A1 Speed Set="),
    MERIX_FIELD(segSpeed[0][1], digitCoded, "*--060--*     A2 Speed Set="),
    MERIX_FIELD(segSpeed[0][2], digitCoded, "*--061--*     A3 Speed Set="),
    MERIX_FIELD(segSpeed[0][3], digitCoded, "*--062--*     A4 Speed Set="),
    MERIX_FIELD(segSpeed[0][4], digitCoded, "*--063--*     A5 Speed Set="),
    MERIX_FIELD(segSpeed[0][5], digitCoded, "*--064--*     A6 Speed Set="),
    MERIX_FIELD(segSpeed[0][6], digitCoded, "*--065--*     A7 Speed Set="),
    MERIX_FIELD(segSpeed[0][7], digitCoded, "*--066--*     A8 Speed Set="),
    MERIX_FIELD(segSpeed[1][0], digitCoded, "*--067--*     C1 Speed Set="),
    MERIX_FIELD(segSpeed[1][1], digitCoded, "*--068--*     C2 Speed Set="),
    MERIX_FIELD(segSpeed[1][2], digitCoded, "*--069--*     C3 Speed Set="),
    MERIX_FIELD(segSpeed[1][3], digitCoded, "*--070--*     C4 Speed Set="),
    MERIX_FIELD(segSpeed[1][4], digitCoded, "*--071--*     C5 Speed Set="),
    MERIX_FIELD(segSpeed[1][5], digitCoded, "*--072--*     C6 Speed Set="),
    MERIX_FIELD(segSpeed[1][6], digitCoded, "*--073--*     C7 Speed Set="),
    MERIX_FIELD(segSpeed[1][7], digitCoded, "*--074--*     C8 Speed Set="),
    MERIX_FIELD(segPosition[0][0], digitCoded, "*--075--*     C1 Position Set="),
    MERIX_FIELD(segPosition[0][1], digitCoded, "*--076--*     C2 Position Set="),
    MERIX_FIELD(segPosition[0][2], digitCoded, "*--077--*     C3 Position Set="),
    MERIX_FIELD(segPosition[0][3], digitCoded, "*--078--*     C4 Position Set="),
    MERIX_FIELD(segPosition[0][4], digitCoded, "*--079--*     C5 Position Set="),
    MERIX_FIELD(segPosition[0][5], digitCoded, "*--080--*     C6 Position Set="),
    MERIX_FIELD(segPosition[0][6], digitCoded, "*--081--*     C7 Position Set="),
    MERIX_FIELD(segPosition[0][7], digitCoded, "*--082--*     C8 Position Set="),
    MERIX_FIELD(segPosition[1][0], digitCoded, "*--083--*     C1 Position Set="),
    MERIX_FIELD(segPosition[1][1], digitCoded, "*--084--*     C2 Position Set="),
    MERIX_FIELD(segPosition[1][2], digitCoded, "*--085--*     C3 Position Set="),
    MERIX_FIELD(segPosition[1][3], digitCoded, "*--086--*     C4 Position Set="),
    MERIX_FIELD(segPosition[1][4], digitCoded, "*--087--*     C5 Position Set="),
    MERIX_FIELD(segPosition[1][5], digitCoded, "*--088--*     C6 Position Set="),
    MERIX_FIELD(segPosition[1][6], digitCoded, "*--089--*     C7 Position Set="),
    MERIX_FIELD(segPosition[1][7], digitCoded, "*--090--*     C8 Position Set="),
}};

#undef MERIX_FIELD

}  // namespace

// The span refers to the table itself, which has static storage, as do the literals behind its
// string views, so callers may keep either for the life of the program. The table's size is fixed
// by kConfigFieldCount: one row too many does not compile, but one too few leaves a last row with
// null accessors, which the loops would then call. Change the count and the rows together.
std::span<const ConfigField, kConfigFieldCount> configFields() {
    return kFields;
}

// The form alone picks the notation; width plays no part. A digit-coded 0x1234 comes out as
// "0x00001234", so its decimal digits can be read straight off the hex. Plain values are shown
// unsigned even where the text file prints them signed: 0xffffffff gives "4294967295" here and
// "-1" there for a 32-bit plain field.
std::string formatFieldValue(const ConfigField& field, uint32_t value) {
    // The longest results, "0x" with eight digits and "4294967295", are both ten characters, which
    // leaves room for the terminating zero.
    char buffer[16];
    const int n = field.form == FieldForm::digitCoded
                      ? std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value))
                      : std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value));
    // The count from snprintf leaves out the terminating zero, so the string holds just the
    // printed characters.
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Uses the member expression as the key, not the text-file label, so a line reads like
// "presetValue[0]=0x00001234". The last line ends in LF too.
std::string formatFieldLines(const PersistentConfig& config) {
    std::string lines;
    // A starting estimate of 32 bytes a line, 2880 in all; the string still grows if the lines
    // need more.
    lines.reserve(kConfigFieldCount * 32);
    for (const ConfigField& field : kFields) {
        lines.append(field.name);
        lines += '=';
        lines += formatFieldValue(field, field.read(config));
        lines += '\n';
    }
    return lines;
}

// Compares values field by field through the same accessors, so padding bytes in the record cannot
// cause a difference. Equal records give an empty list. The results own their strings and stay
// valid after a and b are gone.
std::vector<FieldDifference> differences(const PersistentConfig& a, const PersistentConfig& b) {
    std::vector<FieldDifference> result;
    for (const ConfigField& field : kFields) {
        const uint32_t va = field.read(a);
        const uint32_t vb = field.read(b);
        // The numbers are compared before any formatting, so text is built just for fields that
        // differ. Both sides use the same form, in which unequal numbers print differently, so
        // valueA and valueB of an entry are not the same text.
        if (va != vb) {
            result.push_back({std::string(field.name), formatFieldValue(field, va),
                              formatFieldValue(field, vb)});
        }
    }
    return result;
}

}  // namespace merix
