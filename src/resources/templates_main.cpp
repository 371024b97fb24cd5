// Templates of the main window (102), the About box (100), the file operation dialog (163) and
// the run-mode dialog (165). Where the layout was free, each control sits in its frame with
// room for its text at the template font.
#include <array>

#include "resources/ids.h"
#include "resources/templates.h"

namespace merix::ui::templates {

namespace {

using K = ControlKind;
namespace s = style;
namespace c = merix::control;

// Leaves out kCentre, so a value is centred in height but not across its box, unlike kLabel.
// Controls with this style start empty.
constexpr uint32_t kValue = s::kSunken | s::kVCentre;               // a field the window fills
// Shared by the four blinkLabel boxes: connection state, PLC state, module mode and data
// consistency. They start without text, so no state shows before one is set. The connection state
// adds kNotify at its own line; putting it here would change the other three.
constexpr uint32_t kLabel = s::kCentre | s::kVCentre | s::kSunken;  // a label with colours

// Rectangles are x, y, width, height. The banner takes the full width of 240 and the button is
// centred under it: 95 + 50 / 2 = 120. The version text is empty because AboutBox fills it; that
// class finds both the text and the button by id, so the ids must stay in step with it.
constexpr auto kAboutControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kAboutBanner, 240, 44),
    control(c::about::kVersion, K::text, {10, 56, 220, 10}, {}, s::kCentre),
    control(c::about::kOk, K::defaultButton, {95, 78, 50, 14}, "确定"),
});

// The three columns share one bottom edge: 222 + 94, 126 + 190 and 157 + 159 all give 316. Gaps of
// 5 units separate them, as 32 + 92 = 124 with the next frame at 129. Where caption and field
// stand side by side, the caption starts 2 units lower so that 8 and 12 high share a centre line:
// for IN:1, 162 + 4 = 160 + 6 = 166. Captions and function fields use a first id plus an index, so
// those ids must be consecutive; the octal edits take theirs from startAddress(slot).
constexpr auto kMainControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kMainBanner, 469, 42),
    control(kNoId, K::etchedLine, {0, 42, 469, 1}),

    // Left column: the current PLC, then the slots with a module.
    control(c::kCurrentPlcGroup, K::groupBox, {32, 65, 92, 153}, "当前PLC"),
    control(c::kSeriesCaption, K::text, {38, 76, 80, 8}, "PLC类型:"),
    control(c::kSeries, K::text, {38, 85, 80, 12}, {}, kValue),
    control(c::kConnectionNameCaption, K::text, {38, 100, 80, 8}, "连接名称:"),
    control(c::kConnectionName, K::text, {38, 109, 80, 12}, {}, kValue),
    control(c::kCommInfoCaption, K::text, {38, 124, 80, 8}, "通讯信息:"),
    control(c::kCommInfo, K::text, {38, 133, 80, 12}, {}, kValue),
    control(c::kConnectionStateCaption, K::text, {38, 148, 80, 8}, "通讯状态:"),
    control(c::kConnectionState, K::blinkLabel, {38, 157, 80, 12}, {}, kLabel | s::kNotify),
    control(c::kPlcStateCaption, K::text, {38, 172, 80, 8}, "PLC状态:"),
    control(c::kPlcState, K::blinkLabel, {38, 181, 80, 12}, {}, kLabel),
    control(c::kSelectConnection, K::pushButton, {53, 198, 50, 14}, "选择连接"),

    control(c::kModulesGroup, K::groupBox, {32, 222, 92, 94}, "装入模块"),
    control(c::kSlotList, K::listBox, {38, 234, 80, 56}, {}, s::kNotify | s::kVScroll),
    control(c::kRefresh, K::pushButton, {53, 296, 50, 14}, "刷新信息"),

    // Middle column: start addresses (two slots a row), then the functions of the module's I/O.
    control(c::kStartAddressGroup, K::groupBox, {129, 65, 193, 58}, "模块起始地址"),
    control(c::kStartAddressCaption0, K::text, {135, 81, 46, 8}, "Slot 0:   R"),
    control(c::startAddress(0), K::octalEdit, {183, 79, 38, 12}),
    control(c::kStartAddressCaption0 + 1, K::text, {227, 81, 46, 8}, "Slot 1:   R"),
    control(c::startAddress(1), K::octalEdit, {275, 79, 38, 12}),
    control(c::kStartAddressCaption0 + 2, K::text, {135, 103, 46, 8}, "Slot 2:   R"),
    control(c::startAddress(2), K::octalEdit, {183, 101, 38, 12}),
    control(c::kStartAddressCaption0 + 3, K::text, {227, 103, 46, 8}, "Slot 3:   R"),
    control(c::startAddress(3), K::octalEdit, {275, 101, 38, 12}),

    control(c::kModuleConfigGroup, K::groupBox, {129, 126, 193, 190}, "模块配置信息"),
    control(c::kInputCaption0, K::text, {141, 144, 28, 8}, "IN:0"),
    control(c::kInputFunction0, K::text, {173, 142, 136, 12}, {}, kValue),
    control(c::kInputCaption0 + 1, K::text, {141, 162, 28, 8}, "IN:1"),
    control(c::kInputFunction0 + 1, K::text, {173, 160, 136, 12}, {}, kValue),
    control(c::kInputCaption0 + 2, K::text, {141, 180, 28, 8}, "IN:2"),
    control(c::kInputFunction0 + 2, K::text, {173, 178, 136, 12}, {}, kValue),
    control(c::kInputCaption0 + 3, K::text, {141, 198, 28, 8}, "IN:3"),
    control(c::kInputFunction0 + 3, K::text, {173, 196, 136, 12}, {}, kValue),
    control(c::kOutputCaption0, K::text, {141, 216, 28, 8}, "OUT:0"),
    control(c::kOutputFunction0, K::text, {173, 214, 136, 12}, {}, kValue),
    control(c::kOutputCaption0 + 1, K::text, {141, 234, 28, 8}, "OUT:1"),
    control(c::kOutputFunction0 + 1, K::text, {173, 232, 136, 12}, {}, kValue),
    control(c::kOutputCaption0 + 2, K::text, {141, 252, 28, 8}, "OUT:2"),
    control(c::kOutputFunction0 + 2, K::text, {173, 250, 136, 12}, {}, kValue),
    control(c::kOutputCaption0 + 3, K::text, {141, 270, 28, 8}, "OUT:3"),
    control(c::kOutputFunction0 + 3, K::text, {173, 268, 136, 12}, {}, kValue),
    control(c::kConfigureIo, K::pushButton, {195, 292, 60, 14}, "配置IO..."),

    // Right column: the module's own status, then the commands that follow a configuration.
    control(c::kModuleInfoGroup, K::groupBox, {327, 65, 107, 89}, "模块相关信息"),
    control(c::kModuleModeCaption, K::text, {331, 82, 55, 8}, "Module Mode:"),
    control(c::kModuleMode, K::blinkLabel, {388, 80, 41, 12}, {}, kLabel),
    control(c::kScanTimeCaption, K::text, {331, 100, 55, 8}, "Scan Time:"),
    control(c::kScanTime, K::text, {388, 98, 41, 12}, {}, kValue),
    control(c::kMaxScanTimeCaption, K::text, {331, 118, 55, 8}, "Max Scan:"),
    control(c::kMaxScanTime, K::text, {388, 116, 41, 12}, {}, kValue),
    control(c::kVersionCaption, K::text, {331, 136, 55, 8}, "Version:"),
    control(c::kVersion, K::text, {388, 134, 41, 12}, {}, kValue),

    control(c::kOperationsGroup, K::groupBox, {327, 157, 107, 159}, "配置后相关操作"),
    control(c::kConsistencyCaption, K::text, {333, 169, 40, 8}, "数据一致:"),
    control(c::kConsistency, K::blinkLabel, {375, 167, 53, 12}, {}, kLabel),
    control(c::kStatusLineCaption, K::text, {333, 184, 95, 8}, "数据传输状态:"),
    control(c::kStatusLine, K::text, {331, 194, 99, 46}, {}, s::kSunken),  // three lines of results
    control(c::kRestoreDefaults, K::pushButton, {340, 244, 80, 14}, "恢复默认"),
    control(c::kWrite, K::pushButton, {340, 262, 80, 14}, "写入PLC"),
    control(c::kRead, K::pushButton, {340, 280, 80, 14}, "从PLC读出"),
    control(c::kFileOperations, K::pushButton, {340, 298, 80, 14}, "文件操作"),
});

// The comparison with a file is a second row in the frame, below the load and save buttons,
// which keep their places; the dialog grows by that row.
constexpr auto kFileOperationsControls = std::to_array<ControlTemplate>({
    banner(bitmap_id::kFileBanner, 277, 41),
    control(kNoId, K::etchedLine, {0, 41, 277, 1}),
    control(c::file::kLoad, K::pushButton, {29, 67, 86, 14}, "配置读取..."),
    control(c::file::kSave, K::pushButton, {163, 67, 86, 14}, "保存配置..."),
    control(c::file::kCompare, K::pushButton, {96, 86, 86, 14}, "与文件比较..."),
    control(kNoId, K::groupBox, {15, 58, 247, 48}),
    control(c::file::kStatus, K::text, {97, 50, 75, 8}, "读写操作状态", s::kCentre),
});

// List and description stand side by side, both from 44 to 112 in height, inside a frame that runs
// from 32 to 120. A taller list needs a taller frame, and then the button at 128 must move too.
constexpr auto kRunModeControls = std::to_array<ControlTemplate>({
    control(c::run_mode::kBanner, K::colourLabel, {0, 0, 230, 24}, "连接失败，请选择运行模式！",
            s::kCentre | s::kVCentre),
    control(c::run_mode::kModeList, K::listBox, {18, 44, 80, 68}, {}, s::kNotify),
    control(c::run_mode::kDescription, K::text, {106, 44, 106, 68}),  // several lines
    control(kNoId, K::groupBox, {10, 32, 210, 88}),
    control(c::run_mode::kOk, K::defaultButton, {90, 128, 50, 14}, "确定"),
});

}  // namespace

// Width and height use the controls' units: the button ends at 78 + 14 = 92, leaving 8 of 100
// below it. A const object at namespace scope stays private to its source file unless declared
// extern first, so an added template needs that before other files can use it.
const DialogTemplate kAbout{dialog_id::kAbout, "关于Y-MERIX", kSongTi9, 240, 100, kAboutControls};
// The frames end at 434 across and 316 down, leaving 35 units to the right and 19 below. The
// banner and etched line repeat the width 469 and must change with it.
const DialogTemplate kMain{dialog_id::kMain, "MERIX Config", kSongTi9, 469, 335, kMainControls};
// The frame ends at 58 + 48 = 106, 9 units above the bottom edge. This template alone uses
// kShellDlg8, so judge its text widths by that font.
const DialogTemplate kFileOperations{dialog_id::kFileOperations, "文件操作", kShellDlg8, 277, 115,
                                     kFileOperationsControls};
// The banner repeats the width 230, and the button is centred on it: 90 + 50 / 2 = 115.
const DialogTemplate kRunMode{dialog_id::kRunMode, "应用程序运行模式", kSongTi9, 230, 150,
                              kRunModeControls};

}  // namespace merix::ui::templates
