// Every message id of the configuration program, named once: 101 (the About entry of the system
// menu), 1000..1139 and the program's own 1200..1218. The texts are in app/message_table.cpp; the
// language file replaces them under [Msg] MSG<id>.
#pragma once

namespace merix {

namespace msg {
// Taken from the built-in table only, never from the language file.
inline constexpr int kAboutMenuEntry = 101;
inline constexpr int kAboutVersion = 1000;
inline constexpr int kUnassigned = 1001;
inline constexpr int kIdle = 1002;
inline constexpr int kConnectionError = 1003;
inline constexpr int kConnected = 1004;
inline constexpr int kDiffers = 1005;
inline constexpr int kSame = 1006;
inline constexpr int kWriting = 1007;
inline constexpr int kNoModule = 1008;
inline constexpr int kTypeUnsupported = 1009;
inline constexpr int kStartAddressWriteFailed = 1010;
inline constexpr int kInputModeSendFailed = 1011;
inline constexpr int kOutputModeSendFailed = 1012;
inline constexpr int kFilterAbSendFailed = 1013;
inline constexpr int kFilterCdSendFailed = 1014;
inline constexpr int kInputASendFailed = 1015;
inline constexpr int kInputBSendFailed = 1016;
inline constexpr int kInputCSendFailed = 1017;
inline constexpr int kInputDSendFailed = 1018;
inline constexpr int kPulse1SendFailed = 1019;
inline constexpr int kPwmSendFailed = 1020;
inline constexpr int kPulse2SendFailed = 1021;
inline constexpr int kSegmentsSendFailed = 1022;
inline constexpr int kEndCodeFailed = 1023;
inline constexpr int kWriteDone = 1024;
inline constexpr int kStartAddressRangeRead = 1025;
inline constexpr int kReading = 1026;
inline constexpr int kReadFailed = 1027;
inline constexpr int kReadDone = 1028;
inline constexpr int kSlot0AddressInvalid = 1029;  // 1029..1032 for slots 0..3
inline constexpr int kSlot1AddressInvalid = 1030;
inline constexpr int kSlot2AddressInvalid = 1031;
inline constexpr int kSlot3AddressInvalid = 1032;
inline constexpr int kCommFailed = 1033;
inline constexpr int kModeReadFailed = 1034;
inline constexpr int kTypeReadFailed = 1035;
inline constexpr int kSpdWriteFailed = 1036;
inline constexpr int kCpuInfoFailed = 1037;
inline constexpr int kSeries90 = 1038;  // series texts by PLC type code
inline constexpr int kSeries122 = 1039;
inline constexpr int kSeries124 = 1040;
inline constexpr int kSeries85 = 1041;
inline constexpr int kSeries87 = 1042;
inline constexpr int kSaveQuestion = 1043;
inline constexpr int kTypeUnsupportedRead = 1044;
inline constexpr int kUnknownModule = 1045;
inline constexpr int kSinglePhaseCounter = 1046;  // short function texts of the main window
inline constexpr int kQuadratureCounter = 1047;
inline constexpr int kPlainInput = 1048;
inline constexpr int kInterruptInput = 1049;
inline constexpr int kCounterResetInput = 1050;
inline constexpr int kPulseOutput = 1051;
inline constexpr int kMatchOutput = 1052;
inline constexpr int kPwmOutput = 1053;
inline constexpr int kNoResponse = 1054;
inline constexpr int kCommError = 1055;
inline constexpr int kCommInfoError = 1056;
inline constexpr int kCommInfoGood = 1057;
inline constexpr int kDefaultFileName = 1058;
inline constexpr int kRestoreDefaultsQuestion = 1059;
inline constexpr int kLoadCancelled = 1060;
inline constexpr int kFileFormatError = 1061;
inline constexpr int kLoadDone = 1062;
inline constexpr int kSaveCancelled = 1063;
inline constexpr int kSaveDone = 1064;
inline constexpr int kItemSinglePhase1 = 1065;  // items of the I/O assignment lists
inline constexpr int kItemQuadrature1 = 1066;
inline constexpr int kItemSinglePhase2 = 1067;
inline constexpr int kItemInterruptPulse1 = 1068;
inline constexpr int kItemSinglePhase3 = 1069;
inline constexpr int kItemQuadrature2 = 1070;
inline constexpr int kItemSinglePhase4 = 1071;
inline constexpr int kItemInterruptPulse2 = 1072;
inline constexpr int kItemCounterReset = 1073;
inline constexpr int kItemPulseOutput1 = 1074;
inline constexpr int kItemMatchOut0 = 1075;
inline constexpr int kItemMatchOut1 = 1076;
inline constexpr int kItemPulseOutput2 = 1077;
inline constexpr int kItemMatchOut2 = 1078;
inline constexpr int kItemMatchOut3 = 1079;
inline constexpr int kFontFace = 1080;  // the face name of the fonts created at run time
inline constexpr int kEdgeRising = 1081;
inline constexpr int kEdgeFalling = 1082;
inline constexpr int kEdgeBoth = 1083;
inline constexpr int kActiveEdgeCaption = 1084;
inline constexpr int kRateSingle = 1085;
inline constexpr int kRateFourfold = 1086;
inline constexpr int kRateCaption = 1087;
inline constexpr int kFilterTimeCaption = 1088;
inline constexpr int kCountContinue = 1089;
inline constexpr int kCountReset = 1090;
inline constexpr int kCountModeCaption = 1091;
inline constexpr int kHoldTimeCaption = 1092;
inline constexpr int kPresetCaption = 1093;
inline constexpr int kFilterTimeRange = 1094;
inline constexpr int kHoldTimeRange = 1095;
inline constexpr int kSlotCaption0 = 1096;  // 1096..1099 for slots 0..3
inline constexpr int kSlotCaption1 = 1097;
inline constexpr int kSlotCaption2 = 1098;
inline constexpr int kSlotCaption3 = 1099;
inline constexpr int kRunModeIntro = 1100;
inline constexpr int kOfflineMode = 1101;
inline constexpr int kReconnect = 1102;
inline constexpr int kOfflineDescription = 1103;
inline constexpr int kOnlineDescription = 1104;
inline constexpr int kRunAuto = 1105;
inline constexpr int kRunInterruptPositioning = 1106;
inline constexpr int kRunMultiSegment = 1107;
inline constexpr int kRunSpeedControl = 1108;
inline constexpr int kDataAbsolute = 1109;
inline constexpr int kDataRelative = 1110;
inline constexpr int kLocCwCcw = 1111;
inline constexpr int kLocPulseDirection = 1112;
inline constexpr int kSegments1 = 1113;  // 1113..1120 for one to eight segments
inline constexpr int kSegments2 = 1114;
inline constexpr int kSegments3 = 1115;
inline constexpr int kSegments4 = 1116;
inline constexpr int kSegments5 = 1117;
inline constexpr int kSegments6 = 1118;
inline constexpr int kSegments7 = 1119;
inline constexpr int kSegments8 = 1120;
inline constexpr int kForward = 1121;
inline constexpr int kReverse = 1122;
inline constexpr int kStartSpeedRange = 1123;
inline constexpr int kLocSpeedRange = 1124;
inline constexpr int kAccTimeRange = 1125;
inline constexpr int kDecTimeRange = 1126;
inline constexpr int kMinSpeedRange = 1127;
inline constexpr int kMaxSpeedRange = 1128;
inline constexpr int kPulseChannel1Caption = 1129;
inline constexpr int kPulseChannel2Caption = 1130;
inline constexpr int kSegmentSpeedRange = 1131;
inline constexpr int kSegmentPositionRange = 1132;
inline constexpr int kTimeBase200ns = 1133;
inline constexpr int kTimeBase51us = 1134;
inline constexpr int kPeriodRange51us = 1135;
inline constexpr int kPeriodRange200ns = 1136;
inline constexpr int kWidthRange = 1137;
inline constexpr int kStartAddressInRun = 1138;
inline constexpr int kPlainOutput = 1139;
// The program's own texts beyond the original table (file refusals, menus, box buttons, the
// differences list, the signed edit's two messages), so that a language file replaces them too.
inline constexpr int kMinusNotFirst = 1200;
inline constexpr int kBadNumberFormat = 1201;
inline constexpr int kUnsupportedSaveName = 1202;
inline constexpr int kUnsupportedFileType = 1203;
inline constexpr int kFileOperationFailed = 1204;
inline constexpr int kHelpEntry = 1205;
inline constexpr int kDifferencesEntry = 1206;
inline constexpr int kDifferencesCaption = 1207;
inline constexpr int kDifferencesField = 1208;
inline constexpr int kDifferencesOnScreen = 1209;
inline constexpr int kDifferencesInPlc = 1210;
inline constexpr int kSaveFileCaption = 1211;
inline constexpr int kOpenFileCaption = 1212;
inline constexpr int kOkButton = 1213;
inline constexpr int kYesButton = 1214;
inline constexpr int kNoButton = 1215;
inline constexpr int kBinaryFileFilter = 1216;
inline constexpr int kTextFileFilter = 1217;
inline constexpr int kAllFilesFilter = 1218;
// The motion preview of the pulse dialog, the main window's tip of differences, the I/O dialog's
// description of a differing control and the PWM dialog's notice for a field that is no integer.
// Formats take their values in the %1 style of QString::arg.
inline constexpr int kPreviewCaption = 1219;
inline constexpr int kPreviewPlotName = 1220;
inline constexpr int kPreviewSpeedAxis = 1221;
inline constexpr int kPreviewTimeAxis = 1222;
inline constexpr int kPhaseAccelerate = 1223;
inline constexpr int kPhaseUntilInterrupt = 1224;
inline constexpr int kPhaseCruise = 1225;
inline constexpr int kPhaseDecelerate = 1226;
inline constexpr int kPhaseSegment = 1227;
inline constexpr int kPhaseLine = 1228;
inline constexpr int kSecondsValue = 1229;
inline constexpr int kPreviewSpeedControl = 1230;
inline constexpr int kPreviewStalls = 1231;
inline constexpr int kPreviewSegmentWithoutValue = 1232;
inline constexpr int kPreviewTotalTime = 1233;
inline constexpr int kPreviewTotalTimeFromInterrupt = 1234;
inline constexpr int kPreviewPeakSpeed = 1235;
inline constexpr int kPreviewTravel = 1236;
inline constexpr int kPreviewTravelFromInterrupt = 1237;
inline constexpr int kPreviewReverse = 1238;
inline constexpr int kPreviewTriangle = 1239;
inline constexpr int kDifferenceTipLine = 1240;
inline constexpr int kDifferingDescription = 1241;
inline constexpr int kEnterAnInteger = 1242;
// Writes that would land in the wrong place, partial writes, and a server that cannot be reached.
inline constexpr int kStartAddressOverlap = 1250;
inline constexpr int kStartAddressNotRead = 1251;
inline constexpr int kStartAddressesUnknown = 1252;
inline constexpr int kBlocksWritten = 1253;
inline constexpr int kServerNotFound = 1254;
inline constexpr int kServerNotStarting = 1255;
inline constexpr int kServerNotAnswering = 1256;
// The user guide's viewer, and one line of a field-by-field comparison.
inline constexpr int kHelpCaption = 1280;
inline constexpr int kHelpBack = 1281;
inline constexpr int kHelpForward = 1282;
inline constexpr int kHelpContents = 1283;
inline constexpr int kHelpClose = 1284;
inline constexpr int kDifferenceLine = 1285;
// The commissioning features: the history of writes and reads, the commissioning report and the
// batch write's summary.
inline constexpr int kHistoryTime = 1290;
inline constexpr int kHistoryLink = 1291;
inline constexpr int kHistoryPlcName = 1292;
inline constexpr int kHistorySlot = 1293;
inline constexpr int kHistoryStartAddress = 1294;
inline constexpr int kHistoryOperation = 1295;
inline constexpr int kHistoryResult = 1296;
inline constexpr int kHistoryWrite = 1297;
inline constexpr int kHistoryRead = 1298;
inline constexpr int kHistoryDone = 1299;
inline constexpr int kHistoryFailed = 1300;
inline constexpr int kChangeLine = 1301;
inline constexpr int kEarlierCopyUnknown = 1302;
inline constexpr int kReportTitle = 1303;
inline constexpr int kReportPlcType = 1304;
inline constexpr int kReportAssignment = 1305;
inline constexpr int kHistoryCaption = 1306;
inline constexpr int kReportPreview = 1307;
inline constexpr int kReportConsistency = 1308;
inline constexpr int kReportNotCompared = 1309;
inline constexpr int kReportSignature = 1310;
inline constexpr int kReportDate = 1311;
inline constexpr int kHistoryEntry = 1312;
inline constexpr int kPlanFile = 1313;
inline constexpr int kPlanVerified = 1314;
inline constexpr int kPlanWriteFailed = 1315;
inline constexpr int kPlanDiffers = 1316;
inline constexpr int kPlanNoConnection = 1317;
inline constexpr int kReportEntry = 1318;
inline constexpr int kPlanSummary = 1319;
// The interface language as a locale name ("zh_CN", "en"): the toolkit's own texts (file
// dialogs, standard buttons) follow it.
inline constexpr int kInterfaceLocale = 1320;
// Why a file could not be used, in the user's words: the kind of failure, then the system's.
inline constexpr int kReasonUnknownExtension = 1321;
inline constexpr int kReasonNotFound = 1322;
inline constexpr int kReasonNotAFile = 1323;
inline constexpr int kReasonCannotRead = 1324;
inline constexpr int kReasonCannotWrite = 1325;
inline constexpr int kReasonBadFormat = 1326;
inline constexpr int kReasonNoPermission = 1327;
inline constexpr int kReasonDiskFull = 1328;
inline constexpr int kReasonReadOnly = 1329;
inline constexpr int kReasonNoFolder = 1330;
inline constexpr int kReasonWithCause = 1331;
// The accessible names of the I/O dialog's mode lists: side and letter.
inline constexpr int kInputListName = 1332;
inline constexpr int kOutputListName = 1333;
// What the pictures show, for assistive technology: the banners and the pulse profile pictures.
inline constexpr int kPulseBannerName = 1334;
inline constexpr int kIoBannerName = 1335;
inline constexpr int kBannerDescription = 1336;
inline constexpr int kProfilePictureName = 1337;
inline constexpr int kAutoRunPictureDescription = 1338;
inline constexpr int kInterruptPictureDescription = 1339;
inline constexpr int kMultiSegmentPictureDescription = 1340;
inline constexpr int kSpeedControlPictureDescription = 1341;
// The accessible name of the run-mode dialog's list, which has no caption of its own.
inline constexpr int kRunModeListName = 1342;
// The server's link chooser (ferrum-chooser), which reads the program's language setting.
inline constexpr int kChooserPrompt = 1343;
inline constexpr int kChooserColumns = 1344;  // the five column headers, separated by "|"
inline constexpr int kChooserListName = 1345;
inline constexpr int kChooserCablePulled = 1346;
inline constexpr int kChooserCableIn = 1347;
inline constexpr int kChooserTypeCode = 1348;
inline constexpr int kChooserButtons = 1349;  // OK and Cancel, separated by "|"
// The comparison before a write (an option of the context menu): what the write changes in the
// module, confirmed before anything is sent.
inline constexpr int kCompareBeforeWriteEntry = 1350;
inline constexpr int kWriteCheckCaption = 1351;
inline constexpr int kWriteCheckChanges = 1352;
inline constexpr int kWriteCheckNoChanges = 1353;
inline constexpr int kWriteCheckWrite = 1354;
inline constexpr int kWriteCheckCancel = 1355;
inline constexpr int kPlcCopyNotRead = 1356;
inline constexpr int kReadCopyFirst = 1357;
inline constexpr int kWriteCancelled = 1358;
// The change journal and its undo and redo: the context-menu entry, the list's caption and
// columns, what made each step, the undone mark, a start address as a changed field.
inline constexpr int kJournalEntry = 1370;
inline constexpr int kJournalCaption = 1371;
inline constexpr int kJournalChanges = 1372;
inline constexpr int kJournalUndoneColumn = 1373;
inline constexpr int kJournalUndone = 1374;
inline constexpr int kStepIoDialog = 1375;
inline constexpr int kStepFileLoad = 1376;
inline constexpr int kStepRestoreDefaults = 1377;
inline constexpr int kStepPlcRead = 1378;
inline constexpr int kStepStartAddress = 1379;
inline constexpr int kStartAddressCaption = 1380;
// The file operation dialog's comparison with a file, the recent files of the open dialog and the
// progress bar of a write or read in the main window's status area.
inline constexpr int kCompareCancelled = 1391;
inline constexpr int kSameAsFile = 1392;
inline constexpr int kDiffersFromFile = 1393;
inline constexpr int kFileDifferencesCaption = 1394;
inline constexpr int kRecentFiles = 1395;
inline constexpr int kTransferProgress = 1396;
// The captions inside the pulse profile pictures; %1 is the number of a step or plateau.
inline constexpr int kCaptionSpeedAxis = 1410;
inline constexpr int kCaptionTimeAxis = 1411;
inline constexpr int kCaptionStartSpeed = 1412;
inline constexpr int kCaptionTargetSpeed = 1413;
inline constexpr int kCaptionTravel = 1414;
inline constexpr int kCaptionInterrupt = 1415;
inline constexpr int kCaptionLowestSpeed = 1416;
inline constexpr int kCaptionStepSpeed = 1417;
inline constexpr int kCaptionStepPosition = 1418;
inline constexpr int kCaptionPlateauSpeed = 1419;
}  // namespace msg

// The earlier name of the ids that the text service itself uses.
namespace message_id = msg;

}  // namespace merix
