// Resource ids of the configuration program: dialogs, bitmaps, the icon and the controls of each
// dialog, named once. Message ids are in message_ids.h.
#pragma once

#include <array>

namespace merix {

namespace dialog_id {
inline constexpr int kAbout = 100;
inline constexpr int kMain = 102;
inline constexpr int kIoAssign = 129;
inline constexpr int kPulse = 138;
inline constexpr int kPwm = 160;
inline constexpr int kFileOperations = 163;
inline constexpr int kRunMode = 165;
}  // namespace dialog_id

namespace bitmap_id {
// Banners, 780 x 66 pixels, drawn unscaled at the top-left corner of their dialogs.
inline constexpr int kAboutBanner = 166;
inline constexpr int kPulseBanner = 166;  // the About box and the pulse profile dialog share it
inline constexpr int kFileBanner = 167;
inline constexpr int kIoBanner = 167;  // the I/O, PWM and file operation dialogs share it
inline constexpr int kMainBanner = 168;
// Speed curves of the pulse profile dialog, one per run mode 0..3.
inline constexpr int kProfileAutoRun = 148;
inline constexpr int kProfileInterruptPositioning = 150;
inline constexpr int kProfileMultiSegment = 162;
inline constexpr int kProfileSpeedControl = 151;
}  // namespace bitmap_id

inline constexpr int kIconId = 128;

// Controls of the main window (dialog 102).
namespace control {
// Buttons.
inline constexpr int kSelectConnection = 1003;
inline constexpr int kRefresh = 1005;
inline constexpr int kConfigureIo = 1006;
inline constexpr int kFileOperations = 1020;
inline constexpr int kWrite = 1071;
inline constexpr int kRead = 1072;
inline constexpr int kRestoreDefaults = 1190;
// Value fields.
inline constexpr int kSeries = 1021;
inline constexpr int kConnectionName = 1022;
inline constexpr int kStatusLine = 1114;
inline constexpr int kScanTime = 1163;
inline constexpr int kMaxScanTime = 1164;
inline constexpr int kVersion = 1165;
inline constexpr int kCommInfo = 1169;
inline constexpr int kInputFunction0 = 1093;   // 1093..1096: inputs A..D
inline constexpr int kOutputFunction0 = 1097;  // 1097..1100: OUT0..OUT3
// Labels with colours of their own.
inline constexpr int kConnectionState = 1023;
inline constexpr int kModuleMode = 1044;
inline constexpr int kPlcState = 1102;
inline constexpr int kConsistency = 1115;
// The slot list.
inline constexpr int kSlotList = 1107;
// Start address edits of slots 0..3 (octal).
inline constexpr int kStartAddress0 = 1103;
inline constexpr int startAddress(int slot) {
    return kStartAddress0 + slot;
}
// Frames and the captions beside the fields.
inline constexpr int kCurrentPlcGroup = 1030;
inline constexpr int kSeriesCaption = 1024;
inline constexpr int kConnectionNameCaption = 1025;
inline constexpr int kCommInfoCaption = 1192;
inline constexpr int kConnectionStateCaption = 1026;
inline constexpr int kPlcStateCaption = 1193;
inline constexpr int kModulesGroup = 1027;
inline constexpr int kStartAddressGroup = 1194;
inline constexpr int kStartAddressCaption0 = 1195;  // 1195..1198: slots 0..3
inline constexpr int kModuleConfigGroup = 1028;
inline constexpr int kInputCaption0 = 1031;   // 1031..1034: "IN:0".."IN:3"
inline constexpr int kOutputCaption0 = 1035;  // 1035..1038: "OUT:0".."OUT:3"
inline constexpr int kModuleInfoGroup = 1029;
inline constexpr int kModuleModeCaption = 1039;
inline constexpr int kScanTimeCaption = 1040;
inline constexpr int kMaxScanTimeCaption = 1041;
inline constexpr int kVersionCaption = 1043;
inline constexpr int kOperationsGroup = 1045;
inline constexpr int kConsistencyCaption = 1199;
inline constexpr int kStatusLineCaption = 1200;

// The About box (dialog 100).
namespace about {
inline constexpr int kOk = 1;
inline constexpr int kVersion = 1191;  // message 1000 with the program's version
}  // namespace about

// The file operation dialog (dialog 163).
namespace file {
inline constexpr int kLoad = 1170;
inline constexpr int kSave = 1171;
inline constexpr int kStatus = 1172;
inline constexpr int kCompare = 1390;
}  // namespace file

// The run-mode dialog (dialog 165).
namespace run_mode {
inline constexpr int kBanner = 1188;
inline constexpr int kModeList = 1185;
inline constexpr int kDescription = 1054;
inline constexpr int kOk = 1183;
}  // namespace run_mode

// The I/O assignment dialog (dialog 129). Index 0..3 = input A..D or output OUT0..OUT3.
namespace io {
inline constexpr int kInputsGroup = 1054;
inline constexpr int kOutputsGroup = 1059;
inline constexpr std::array<int, 4> kInputCaptions{1055, 1056, 1057, 1058};
inline constexpr std::array<int, 4> kInputLists{1049, 1047, 1046, 1048};
inline constexpr std::array<int, 4> kOutputCaptions{1060, 1061, 1062, 1064};
inline constexpr std::array<int, 4> kOutputLists{1053, 1051, 1050, 1052};
inline constexpr int kOk = 1003;
inline constexpr int kCancel = 1005;
inline constexpr int kSlotCaption = 1160;
// The input panels, created at run time (not in the template), by row 1..4 and input.
inline constexpr int kPanelCaption = 0xFFFF;
inline constexpr std::array<int, 4> kPanelRow1{102, 112, 116, 120};
inline constexpr std::array<int, 4> kPanelRow2{103, 113, 117, 121};
inline constexpr std::array<int, 4> kPanelRow3{104, 114, 118, 122};
inline constexpr std::array<int, 4> kPanelRow4{106, 107, 108, 109};
}  // namespace io

// The pulse profile dialog (dialog 138).
namespace pulse {
inline constexpr int kProfileArea = 1;  // template areas that take turns in the lower frame
inline constexpr int kSegmentArea = 2;
inline constexpr int kRunModeCaption = 1201;
inline constexpr int kRunMode = 1074;
inline constexpr int kDataModeCaption = 1202;
inline constexpr int kDataMode = 1078;
inline constexpr int kLocModeCaption = 1203;
inline constexpr int kLocMode = 1079;
inline constexpr int kSegCountCaption = 1204;
inline constexpr int kSegCount = 1077;
inline constexpr int kDirectionCaption = 1205;
inline constexpr int kDirection = 1179;
inline constexpr int kPicture = 1076;
inline constexpr int kChannelLabel = 1166;
inline constexpr int kOk = 1003;
inline constexpr int kCancel = 1005;
// Profile area: each value edit with its caption and unit.
inline constexpr int kStartSpeedCaption = 1153, kStartSpeed = 1081, kStartSpeedUnit = 1173;
inline constexpr int kLocSpeedCaption = 1156, kLocSpeed = 1091, kLocSpeedUnit = 1174;
inline constexpr int kAccTimeCaption = 1154, kAccTime = 1083, kAccTimeUnit = 1177;
inline constexpr int kDecTimeCaption = 1157, kDecTime = 1082, kDecTimeUnit = 1178;
inline constexpr int kMinSpeedCaption = 1155, kMinSpeed = 1087, kMinSpeedUnit = 1175;
inline constexpr int kMaxSpeedCaption = 1158, kMaxSpeed = 1086, kMaxSpeedUnit = 1176;
inline constexpr int kLocPositionCaption = 1159, kLocPosition = 1084;
// Segment area, by segment 1..8 at index 0..7.
inline constexpr int kSpeedRowCaption = 1064;
inline constexpr int kPositionRowCaption = 1141;
inline constexpr std::array<int, 8> kSegmentCaptions{1140, 1139, 1138, 1137,
                                                     1136, 1135, 1134, 1127};
inline constexpr std::array<int, 8> kSegmentSpeeds{1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124};
inline constexpr std::array<int, 8> kSegmentPositions{1125, 1130, 1128, 1129,
                                                      1126, 1131, 1132, 1133};
inline constexpr int kGridRowLine = 1143;
inline constexpr int kGridColumnLine0 = 1144;  // 1144..1152, left to right
}  // namespace pulse

// The PWM dialog (dialog 160).
namespace pwm {
inline constexpr int kTimeBaseCaption = 1206;
inline constexpr int kTimeBase = 1077;
inline constexpr int kWidthCaption = 1207;
inline constexpr int kWidth = 1112;
inline constexpr int kPeriodCaption = 1208;
inline constexpr int kPeriod = 1113;
inline constexpr int kOk = 1003;
inline constexpr int kCancel = 1005;
}  // namespace pwm
}  // namespace control

}  // namespace merix
