// Templates of the editors: the I/O assignment dialog (129), the pulse profile dialog (138) and
// the PWM dialog (160). The I/O dialog's input panels are created at run time inside the four
// frames between its input and output columns; they are not part of the template.
#include <array>

#include "resources/ids.h"
#include "resources/templates.h"

namespace merix::ui::templates {

namespace {

using K = ControlKind;
namespace s = style;
namespace io = merix::control::io;
namespace pulse = merix::control::pulse;
namespace pwm = merix::control::pwm;

// Template order is tab order, so moving a row changes how focus travels. The list ids do not rise
// with the letters (1049, 1047, 1046, 1048 for the inputs), so rows go through the index arrays,
// which keep caption and list of a row paired. The four panel frames have no id: findControl with
// kNoId returns the banner, the first such entry, so they have to be told apart by kind and
// position. The last frame ends at 283 + 80 = 363, level with both outer group boxes (52 + 311).
constexpr auto kIoAssignControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kIoBanner, 514, 44),
    control(kNoId, K::etchedLine, {0, 44, 514, 1}),

    control(io::kInputsGroup, K::groupBox, {35, 52, 159, 311}, "Inputs"),
    control(io::kInputCaptions[0], K::text, {45, 64, 10, 8}, "A"),
    control(io::kInputLists[0], K::listBox, {63, 62, 125, 70}, {}, s::kNotify),
    control(io::kInputCaptions[1], K::text, {45, 141, 10, 8}, "B"),
    control(io::kInputLists[1], K::listBox, {63, 139, 125, 70}, {}, s::kNotify),
    control(io::kInputCaptions[2], K::text, {45, 214, 10, 8}, "C"),
    control(io::kInputLists[2], K::listBox, {63, 212, 125, 70}, {}, s::kNotify),
    control(io::kInputCaptions[3], K::text, {45, 290, 10, 8}, "D"),
    control(io::kInputLists[3], K::listBox, {63, 288, 125, 70}, {}, s::kNotify),

    // The frames of the input panels of A, B, C and D.
    control(kNoId, K::groupBox, {197, 52, 119, 85}),
    control(kNoId, K::groupBox, {197, 136, 119, 75}),
    // 77 units high, not 75: the last row of C's panel would sit on the frame's bottom line.
    control(kNoId, K::groupBox, {197, 209, 119, 77}),
    control(kNoId, K::groupBox, {197, 283, 119, 80}),

    control(io::kOutputsGroup, K::groupBox, {320, 52, 159, 311}, "Outputs"),
    control(io::kOutputLists[0], K::listBox, {329, 62, 125, 70}, {}, s::kNotify),
    control(io::kOutputCaptions[0], K::text, {458, 64, 10, 8}, "A"),
    control(io::kOutputLists[1], K::listBox, {329, 139, 125, 70}, {}, s::kNotify),
    control(io::kOutputCaptions[1], K::text, {458, 141, 10, 8}, "B"),
    control(io::kOutputLists[2], K::listBox, {329, 212, 125, 70}, {}, s::kNotify),
    control(io::kOutputCaptions[2], K::text, {458, 214, 10, 8}, "C"),
    control(io::kOutputLists[3], K::listBox, {329, 288, 125, 70}, {}, s::kNotify),
    control(io::kOutputCaptions[3], K::text, {458, 290, 10, 8}, "D"),

    control(io::kOk, K::pushButton, {373, 369, 50, 14}, "确定"),
    control(io::kCancel, K::pushButton, {429, 369, 50, 14}, "取消"),
    control(io::kSlotCaption, K::colourLabel, {38, 371, 141, 14}, "-------", s::kVCentre),
});

// Both areas fill the same lower frame, so their rectangles overlap on purpose. An entry there
// that omits its area falls back to kAlwaysShown and would be drawn over whichever area is
// showing.
constexpr int kProfile = pulse::kProfileArea;
constexpr int kSegments = pulse::kSegmentArea;

// Left edges of the eight columns of the segment table, and of its column captions.
constexpr std::array<int, 8> kSegmentX{94, 142, 190, 238, 286, 334, 382, 430};
// The captions need a table of their own because their offset from the column edge is not
// constant: 16 units for the first column (110 - 94), 19 for the second and 21 for the last.
constexpr std::array<int, 8> kSegmentCaptionX{110, 161, 208, 254, 303, 350, 402, 451};

// j is the zero-based segment, 0 to 7. The ids run mostly downwards (1140 for segment 1, 1127 for
// segment 8), so they are looked up rather than computed. kPulseControls is built at compile time,
// so an index outside the arrays fails to compile.
constexpr ControlTemplate segmentCaption(int j, std::string_view text) {
    return control(pulse::kSegmentCaptions[j], K::text, {kSegmentCaptionX[j], 229, 14, 8}, text,
                   s::kNone, kSegments);
}
constexpr ControlTemplate segmentSpeed(int j) {
    // The field spans 45 units of a 48-unit pitch, leaving room for the column line: the first one
    // ends at 94 + 45 = 139, the next line stands at 140 and the next field starts at 142.
    return control(pulse::kSegmentSpeeds[j], K::digitEdit, {kSegmentX[j], 247, 45, 14}, {},
                   s::kNone, kSegments);
}
// Position ids follow no numeric order (segment 2 is 1130, segment 5 is 1126), so adding j to the
// first id would address another segment's field.
constexpr ControlTemplate segmentPosition(int j) {
    return control(pulse::kSegmentPositions[j], K::digitEdit, {kSegmentX[j], 269, 45, 14}, {},
                   s::kNone, kSegments);
}
// Column lines of the segment table: left of the first column and right of each column.
constexpr ControlTemplate gridColumnLine(int j) {
    return control(pulse::kGridColumnLine0 + j, K::verticalLine, {92 + 48 * j, 226, 1, 59}, {},
                   s::kNone, kSegments);
}

// The drop-down heights include the opened list, so the raw rectangles overlap: the data mode list
// nominally reaches 135 + 54 = 189, past the next two rows. Layout checks have to use
// occupiedRect, which cuts it to 12 units, ending at 147. In the segment area all speeds precede
// all positions, so Tab crosses the speed row before entering the position row. The target
// position is the one field here that takes a minus sign, hence its signedDigitEdit.
constexpr auto kPulseControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kPulseBanner, 520, 40),
    control(kNoId, K::etchedLine, {0, 40, 520, 1}),

    // Left column: the modes.
    control(kNoId, K::groupBox, {35, 42, 146, 180}),
    control(pulse::kRunModeCaption, K::text, {42, 48, 40, 8}, "运行模式"),
    // 72 units high, not 77: the list box shows whole items only, and 77 would reach into the
    // data mode list below it.
    control(pulse::kRunMode, K::listBox, {43, 62, 130, 72}, {}, s::kNotify),
    control(pulse::kDataModeCaption, K::text, {45, 140, 44, 8}, "数据模式"),
    control(pulse::kDataMode, K::dropDownList, {93, 135, 82, 54}),
    control(pulse::kLocModeCaption, K::text, {45, 161, 44, 8}, "定位模式"),
    control(pulse::kLocMode, K::dropDownList, {93, 156, 82, 48}),
    control(pulse::kSegCountCaption, K::text, {45, 182, 44, 8}, "段数设置"),
    control(pulse::kSegCount, K::dropDownList, {93, 177, 82, 144}),  // items in insertion order
    control(pulse::kDirectionCaption, K::text, {45, 203, 44, 8}, "方向控制"),
    control(pulse::kDirection, K::dropDownList, {93, 198, 82, 98}),

    // Ends where the lower frame begins (178 high would cover the frame's top edge).
    control(pulse::kPicture, K::picture, {182, 44, 300, 177}, {}, s::kNoTabStop),

    // Lower frame: the profile area or the segment area, one at a time.
    control(kNoId, K::groupBox, {35, 221, 447, 66}),
    control(pulse::kStartSpeedCaption, K::text, {43, 234, 44, 8}, "启动速度：", s::kNone, kProfile),
    control(pulse::kStartSpeed, K::digitEdit, {88, 230, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kStartSpeedUnit, K::text, {157, 234, 20, 8}, "PPS", s::kNone, kProfile),
    control(pulse::kLocSpeedCaption, K::text, {43, 251, 44, 8}, "定位速度：", s::kNone, kProfile),
    control(pulse::kLocSpeed, K::digitEdit, {88, 248, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kLocSpeedUnit, K::text, {157, 251, 20, 8}, "PPS", s::kNone, kProfile),
    control(pulse::kAccTimeCaption, K::text, {191, 234, 44, 8}, "加速时间：", s::kNone, kProfile),
    control(pulse::kAccTime, K::digitEdit, {236, 230, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kAccTimeUnit, K::text, {305, 233, 24, 8}, "*10ms", s::kNone, kProfile),
    control(pulse::kDecTimeCaption, K::text, {191, 251, 44, 8}, "减速时间：", s::kNone, kProfile),
    control(pulse::kDecTime, K::digitEdit, {236, 248, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kDecTimeUnit, K::text, {305, 250, 24, 8}, "*10ms", s::kNone, kProfile),
    control(pulse::kMinSpeedCaption, K::text, {341, 234, 41, 8}, "最低速度：", s::kNone, kProfile),
    control(pulse::kMinSpeed, K::digitEdit, {383, 230, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kMinSpeedUnit, K::text, {455, 233, 20, 8}, "PPS", s::kNone, kProfile),
    control(pulse::kMaxSpeedCaption, K::text, {341, 251, 41, 8}, "最高速度：", s::kNone, kProfile),
    control(pulse::kMaxSpeed, K::digitEdit, {383, 248, 65, 14}, {}, s::kNone, kProfile),
    control(pulse::kMaxSpeedUnit, K::text, {455, 250, 20, 8}, "PPS", s::kNone, kProfile),
    control(pulse::kLocPositionCaption, K::text, {43, 269, 44, 8}, "定位位置：", s::kNone,
            kProfile),
    control(pulse::kLocPosition, K::signedDigitEdit, {88, 266, 65, 14}, {}, s::kNone, kProfile),

    control(pulse::kSpeedRowCaption, K::text, {45, 250, 40, 8}, "速度设定", s::kNone, kSegments),
    control(pulse::kPositionRowCaption, K::text, {45, 272, 40, 8}, "位置设定", s::kNone, kSegments),
    segmentCaption(0, "段1"),
    segmentCaption(1, "段2"),
    segmentCaption(2, "段3"),
    segmentCaption(3, "段4"),
    segmentCaption(4, "段5"),
    segmentCaption(5, "段6"),
    segmentCaption(6, "段7"),
    segmentCaption(7, "段8"),
    segmentSpeed(0),
    segmentSpeed(1),
    segmentSpeed(2),
    segmentSpeed(3),
    segmentSpeed(4),
    segmentSpeed(5),
    segmentSpeed(6),
    segmentSpeed(7),
    segmentPosition(0),
    segmentPosition(1),
    segmentPosition(2),
    segmentPosition(3),
    segmentPosition(4),
    segmentPosition(5),
    segmentPosition(6),
    segmentPosition(7),
    control(pulse::kGridRowLine, K::etchedLine, {92, 243, 385, 1}, {}, s::kNone, kSegments),
    gridColumnLine(0),
    gridColumnLine(1),
    gridColumnLine(2),
    gridColumnLine(3),
    gridColumnLine(4),
    gridColumnLine(5),
    gridColumnLine(6),
    gridColumnLine(7),
    gridColumnLine(8),

    control(pulse::kChannelLabel, K::blinkLabel, {35, 291, 142, 8}, "------"),
    control(pulse::kOk, K::pushButton, {371, 295, 50, 14}, "确定"),
    control(pulse::kCancel, K::pushButton, {431, 294, 50, 14}, "取消"),
});

// Control ids are unique within a dialog, not across dialogs: 1077 is the time base here but the
// segment count in the pulse dialog, and all three editors use 1003 and 1005 for their buttons.
// Look ids up in the right template. Width and period are plain edits whose style bit restricts
// them to digits, unlike the digit-coded fields of the pulse dialog.
constexpr auto kPwmControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kIoBanner, 259, 40),
    control(kNoId, K::etchedLine, {0, 40, 259, 1}),
    control(kNoId, K::groupBox, {27, 47, 189, 65}),
    control(pwm::kTimeBaseCaption, K::text, {56, 57, 44, 16}, "时间单位："),
    control(pwm::kTimeBase, K::dropDownList, {104, 55, 80, 67}),
    control(pwm::kWidthCaption, K::text, {56, 76, 25, 8}, "脉宽："),
    control(pwm::kWidth, K::edit, {104, 75, 80, 12}, {}, s::kDigitsOnly),
    control(pwm::kPeriodCaption, K::text, {56, 96, 25, 8}, "周期："),
    control(pwm::kPeriod, K::edit, {104, 95, 80, 12}, {}, s::kDigitsOnly),
    control(kNoId, K::etchedLine, {0, 121, 259, 1}),
    control(pwm::kOk, K::pushButton, {59, 126, 50, 14}, "确定"),
    control(pwm::kCancel, K::pushButton, {136, 126, 50, 14}, "取消"),
});

}  // namespace

// A const object at namespace scope would normally be private to this source file; the extern
// declaration in templates.h gives it external linkage, so that include must stay. The template
// holds only a span over its control table, which has static storage and therefore outlives it. At
// 1.5 pixels per unit the banner area is 771 x 66 pixels, so the 780-pixel bitmap loses 9 columns
// on the right and no rows.
const DialogTemplate kIoAssign{dialog_id::kIoAssign, "IO Config", kSongTi9, 514, 390,
                               kIoAssignControls};
// This font has 1.625 pixels per unit vertically, so the 520 x 40 banner area comes to 780 x 65
// pixels: the full bitmap width, with one row clipped. Changing the font would rescale the whole
// layout, as all rectangles are in dialog units.
const DialogTemplate kPulse{dialog_id::kPulse, "Pluse Profiles", kShellDlg8, 520, 315,
                            kPulseControls};
// The dialog is about half as wide as the banner it shares with the I/O dialog: 259 units are
// 388.5 pixels against 780. The natural-size style crops the bitmap instead of squeezing it.
const DialogTemplate kPwm{dialog_id::kPwm, "PWM Config", kShellDlg8, 259, 145, kPwmControls};

}  // namespace merix::ui::templates
