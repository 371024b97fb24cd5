// Resource ids of the configuration program: dialogs, bitmaps, the icon and the controls of each
// dialog, named once. Message ids are in message_ids.h.
#pragma once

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
inline constexpr int kAboutBanner = 166;
inline constexpr int kFileBanner = 167;
inline constexpr int kMainBanner = 168;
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
}  // namespace control

}  // namespace merix
