// Stand-in templates until the resources library lands (dialogs 100, 102, 163, 165).
#include <array>

#include "resources/dialog_template.h"

namespace merix::ui {

namespace {

using K = ControlKind;
// Shorthand for the style of the text controls that show values. Their captions in the main dialog
// have style 0.
constexpr uint32_t kValue = style::kSunken;

// A row gives id, kind, {x, y, width, height}, text and style. Positions are relative to the
// dialog, not to the surrounding group box, so moving a group means moving its rows as well. Group
// 1030, for example, spans x 32 to 124, and its value fields span 38 to 118. Row order is also
// creation order, which Qt takes as the default tab order.
constexpr ControlTemplate kMain[] = {
    {-1, K::etchedLine, {0, 42, 469, 1}, "", 0},
    {1030, K::groupBox, {32, 65, 92, 153}, "当前PLC", 0},
    {1024, K::text, {38, 78, 80, 8}, "PLC类型:", 0},
    {1021, K::text, {38, 88, 80, 11}, "", kValue},
    {1025, K::text, {38, 102, 80, 8}, "连接名称:", 0},
    {1022, K::text, {38, 112, 80, 11}, "", kValue},
    {1192, K::text, {38, 126, 80, 8}, "通讯信息:", 0},
    {1169, K::text, {38, 136, 80, 11}, "", kValue},
    {1026, K::text, {38, 150, 80, 8}, "通讯状态:", 0},
    {1023, K::blinkLabel, {38, 160, 80, 11}, "", style::kNotify},
    {1193, K::text, {38, 174, 80, 8}, "PLC状态:", 0},
    {1102, K::blinkLabel, {38, 184, 80, 11}, "", 0},
    {1003, K::pushButton, {38, 200, 80, 14}, "选择连接", 0},
    {1027, K::groupBox, {32, 222, 92, 94}, "装入模块", 0},
    {1107, K::listBox, {38, 234, 80, 58}, "", style::kVScroll},
    {1005, K::pushButton, {38, 296, 80, 14}, "刷新信息", 0},
    {1194, K::groupBox, {129, 65, 193, 58}, "模块起始地址", 0},
    {1195, K::text, {136, 80, 40, 8}, "Slot 0:   R", 0},
    {1103, K::octalEdit, {178, 78, 40, 12}, "", 0},
    {1196, K::text, {226, 80, 40, 8}, "Slot 1:   R", 0},
    {1104, K::octalEdit, {268, 78, 40, 12}, "", 0},
    {1197, K::text, {136, 100, 40, 8}, "Slot 2:   R", 0},
    {1105, K::octalEdit, {178, 98, 40, 12}, "", 0},
    {1198, K::text, {226, 100, 40, 8}, "Slot 3:   R", 0},
    {1106, K::octalEdit, {268, 98, 40, 12}, "", 0},
    {1028, K::groupBox, {129, 126, 193, 190}, "模块配置信息", 0},
    {1031, K::text, {136, 140, 30, 8}, "IN:0", 0},
    {1093, K::text, {170, 138, 140, 11}, "", kValue},
    {1032, K::text, {136, 158, 30, 8}, "IN:1", 0},
    {1094, K::text, {170, 156, 140, 11}, "", kValue},
    {1033, K::text, {136, 176, 30, 8}, "IN:2", 0},
    {1095, K::text, {170, 174, 140, 11}, "", kValue},
    {1034, K::text, {136, 194, 30, 8}, "IN:3", 0},
    {1096, K::text, {170, 192, 140, 11}, "", kValue},
    {1035, K::text, {136, 212, 30, 8}, "OUT:0", 0},
    {1097, K::text, {170, 210, 140, 11}, "", kValue},
    {1036, K::text, {136, 230, 30, 8}, "OUT:1", 0},
    {1098, K::text, {170, 228, 140, 11}, "", kValue},
    {1037, K::text, {136, 248, 30, 8}, "OUT:2", 0},
    {1099, K::text, {170, 246, 140, 11}, "", kValue},
    {1038, K::text, {136, 266, 30, 8}, "OUT:3", 0},
    {1100, K::text, {170, 264, 140, 11}, "", kValue},
    {1006, K::pushButton, {230, 294, 80, 14}, "配置IO...", 0},
    {1029, K::groupBox, {327, 65, 107, 89}, "模块相关信息", 0},
    {1039, K::text, {333, 78, 95, 8}, "Module Mode:", 0},
    {1044, K::blinkLabel, {333, 88, 95, 11}, "", 0},
    {1040, K::text, {333, 104, 45, 8}, "Scan Time:", 0},
    {1163, K::text, {380, 102, 48, 11}, "", kValue},
    {1041, K::text, {333, 118, 45, 8}, "Max Scan:", 0},
    {1164, K::text, {380, 116, 48, 11}, "", kValue},
    {1043, K::text, {333, 132, 45, 8}, "Version:", 0},
    {1165, K::text, {380, 130, 48, 11}, "", kValue},
    {1045, K::groupBox, {327, 157, 107, 159}, "配置后相关操作", 0},
    {1199, K::text, {333, 170, 95, 8}, "数据一致:", 0},
    {1115, K::blinkLabel, {333, 180, 95, 11}, "", style::kNotify},
    {1200, K::text, {333, 196, 95, 8}, "数据传输状态:", 0},
    {1114, K::text, {333, 206, 95, 24}, "", kValue},
    {1190, K::pushButton, {333, 238, 95, 14}, "恢复默认", 0},
    {1071, K::pushButton, {333, 256, 95, 14}, "写入PLC", 0},
    {1072, K::pushButton, {333, 274, 95, 14}, "从PLC读出", 0},
    {1020, K::pushButton, {333, 292, 95, 14}, "文件操作", 0},
};

// Both rows with id -1 are decoration without an id of their own. A lookup of -1 would find just
// one of them, so a control that code must reach needs a distinct id.
constexpr ControlTemplate kFile[] = {
    {-1, K::etchedLine, {0, 41, 277, 1}, "", 0},
    {1170, K::pushButton, {29, 67, 86, 14}, "配置读取...", 0},
    {1171, K::pushButton, {163, 67, 86, 14}, "保存配置...", 0},
    {-1, K::groupBox, {15, 58, 247, 28}, "", 0},
    {1172, K::text, {97, 50, 75, 8}, "读写操作状态", style::kCentre},
};

// The list and the text beside it are empty here because CInitialDlg fills them each time it is
// shown.
constexpr ControlTemplate kRunMode[] = {
    {1188, K::blinkLabel, {0, 0, 230, 28}, "连接失败，请选择运行模式！", style::kCentre},
    {1185, K::listBox, {10, 40, 80, 40}, "", 0},
    {1054, K::text, {100, 40, 120, 40}, "", 0},
    {-1, K::groupBox, {5, 32, 220, 52}, "", 0},
    {1183, K::defaultButton, {90, 90, 50, 14}, "确定", 0},
};

// The button has id 1 here, while the one with the same caption in the run-mode dialog has 1183. A
// lookup by one id cannot serve both dialogs.
constexpr ControlTemplate kAbout[] = {
    {1191, K::text, {20, 50, 160, 10}, "Z4-MERIX V1.0", 0},
    {1, K::defaultButton, {75, 70, 50, 14}, "确定", 0},
};

// The main and run-mode dialogs use this face, the about and file dialogs the one below.
constexpr FontSpec kSong{"宋体", 9};
constexpr FontSpec kShell{"MS Shell Dlg", 8};

// The two numbers after the font are width and height in the same units as the control rows, so
// the main dialog's 469 by 335 become 703 by 502 pixels in buildDialog.
constexpr DialogTemplate kAboutDialog{100, "关于Y-MERIX", kShell, 200, 92, kAbout};
constexpr DialogTemplate kMainDialog{102, "MERIX Config", kSong, 469, 335, kMain};
constexpr DialogTemplate kFileDialog{163, "文件操作", kShell, 277, 95, kFile};
constexpr DialogTemplate kRunModeDialog{165, "应用程序运行模式", kSong, 230, 110, kRunMode};

// A new dialog needs both an entry and a higher count. An entry too many does not compile, while a
// count too high leaves a null pointer at the end that findDialogTemplate would dereference.
constexpr std::array<const DialogTemplate*, 4> kAll{&kAboutDialog, &kMainDialog, &kFileDialog,
                                                    &kRunModeDialog};

}  // namespace

// Compares ids one after the other and returns null when none matches. The result points to a
// static constant, so it stays valid for the whole run and must not be deleted.
const DialogTemplate* findDialogTemplate(int dialogId) {
    for (const DialogTemplate* t : kAll) {
        if (t->id == dialogId)
            return t;
    }
    return nullptr;
}

// A view of the static table, not a copy, so it stays valid after the call.
std::span<const DialogTemplate* const> dialogTemplates() {
    return kAll;
}

}  // namespace merix::ui
