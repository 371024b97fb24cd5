// The named ids against what they name: every message id has its built-in text, every dialog id
// its template, and every control id the control in its dialog's template (except the input
// panels, which the I/O dialog creates at run time and which must not be in its template).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "resources/version.h"

namespace merix {
namespace {

// Pairs a constant with the number it must have. The number is written out a second time on
// purpose: comparing the constant with itself would not notice a changed value.
struct NamedId {
    // Taken from the header's constant, so it follows any change made there.
    int named;
    // The expected number as a literal. It is also the key for the text lookup and the value
    // collected for the comparison with the whole table.
    int id;
};

// Ties three things together: the constants, the literal numbers and the built-in table. A new
// message needs its constant, its table entry and a row here; with the table entry alone the last
// comparison fails, and with a row alone the text or table check does.
TEST(MessageIds, EveryNameHasItsIdAndABuiltInText) {
    // Rows must stand in the order of the built-in table, because the collected ids are compared
    // with it as a sequence. The numbers rise but have gaps, for example from 101 to 1000, from
    // 1139 to 1200 and from 1396 to 1410, so an id cannot be worked out from its row position.
    const std::vector<NamedId> names{
        {msg::kAboutMenuEntry, 101},
        {msg::kAboutVersion, 1000},
        {msg::kUnassigned, 1001},
        {msg::kIdle, 1002},
        {msg::kConnectionError, 1003},
        {msg::kConnected, 1004},
        {msg::kDiffers, 1005},
        {msg::kSame, 1006},
        {msg::kWriting, 1007},
        {msg::kNoModule, 1008},
        {msg::kTypeUnsupported, 1009},
        {msg::kStartAddressWriteFailed, 1010},
        {msg::kInputModeSendFailed, 1011},
        {msg::kOutputModeSendFailed, 1012},
        {msg::kFilterAbSendFailed, 1013},
        {msg::kFilterCdSendFailed, 1014},
        {msg::kInputASendFailed, 1015},
        {msg::kInputBSendFailed, 1016},
        {msg::kInputCSendFailed, 1017},
        {msg::kInputDSendFailed, 1018},
        {msg::kPulse1SendFailed, 1019},
        {msg::kPwmSendFailed, 1020},
        {msg::kPulse2SendFailed, 1021},
        {msg::kSegmentsSendFailed, 1022},
        {msg::kEndCodeFailed, 1023},
        {msg::kWriteDone, 1024},
        {msg::kStartAddressRangeRead, 1025},
        {msg::kReading, 1026},
        {msg::kReadFailed, 1027},
        {msg::kReadDone, 1028},
        {msg::kSlot0AddressInvalid, 1029},
        {msg::kSlot1AddressInvalid, 1030},
        {msg::kSlot2AddressInvalid, 1031},
        {msg::kSlot3AddressInvalid, 1032},
        {msg::kCommFailed, 1033},
        {msg::kModeReadFailed, 1034},
        {msg::kTypeReadFailed, 1035},
        {msg::kSpdWriteFailed, 1036},
        {msg::kCpuInfoFailed, 1037},
        {msg::kSeries90, 1038},
        {msg::kSeries122, 1039},
        {msg::kSeries124, 1040},
        {msg::kSeries85, 1041},
        {msg::kSeries87, 1042},
        {msg::kSaveQuestion, 1043},
        {msg::kTypeUnsupportedRead, 1044},
        {msg::kUnknownModule, 1045},
        {msg::kSinglePhaseCounter, 1046},
        {msg::kQuadratureCounter, 1047},
        {msg::kPlainInput, 1048},
        {msg::kInterruptInput, 1049},
        {msg::kCounterResetInput, 1050},
        {msg::kPulseOutput, 1051},
        {msg::kMatchOutput, 1052},
        {msg::kPwmOutput, 1053},
        {msg::kNoResponse, 1054},
        {msg::kCommError, 1055},
        {msg::kCommInfoError, 1056},
        {msg::kCommInfoGood, 1057},
        {msg::kDefaultFileName, 1058},
        {msg::kRestoreDefaultsQuestion, 1059},
        {msg::kLoadCancelled, 1060},
        {msg::kFileFormatError, 1061},
        {msg::kLoadDone, 1062},
        {msg::kSaveCancelled, 1063},
        {msg::kSaveDone, 1064},
        {msg::kItemSinglePhase1, 1065},
        {msg::kItemQuadrature1, 1066},
        {msg::kItemSinglePhase2, 1067},
        {msg::kItemInterruptPulse1, 1068},
        {msg::kItemSinglePhase3, 1069},
        {msg::kItemQuadrature2, 1070},
        {msg::kItemSinglePhase4, 1071},
        {msg::kItemInterruptPulse2, 1072},
        {msg::kItemCounterReset, 1073},
        {msg::kItemPulseOutput1, 1074},
        {msg::kItemMatchOut0, 1075},
        {msg::kItemMatchOut1, 1076},
        {msg::kItemPulseOutput2, 1077},
        {msg::kItemMatchOut2, 1078},
        {msg::kItemMatchOut3, 1079},
        {msg::kFontFace, 1080},
        {msg::kEdgeRising, 1081},
        {msg::kEdgeFalling, 1082},
        {msg::kEdgeBoth, 1083},
        {msg::kActiveEdgeCaption, 1084},
        {msg::kRateSingle, 1085},
        {msg::kRateFourfold, 1086},
        {msg::kRateCaption, 1087},
        {msg::kFilterTimeCaption, 1088},
        {msg::kCountContinue, 1089},
        {msg::kCountReset, 1090},
        {msg::kCountModeCaption, 1091},
        {msg::kHoldTimeCaption, 1092},
        {msg::kPresetCaption, 1093},
        {msg::kFilterTimeRange, 1094},
        {msg::kHoldTimeRange, 1095},
        {msg::kSlotCaption0, 1096},
        {msg::kSlotCaption1, 1097},
        {msg::kSlotCaption2, 1098},
        {msg::kSlotCaption3, 1099},
        {msg::kRunModeIntro, 1100},
        {msg::kOfflineMode, 1101},
        {msg::kReconnect, 1102},
        {msg::kOfflineDescription, 1103},
        {msg::kOnlineDescription, 1104},
        {msg::kRunAuto, 1105},
        {msg::kRunInterruptPositioning, 1106},
        {msg::kRunMultiSegment, 1107},
        {msg::kRunSpeedControl, 1108},
        {msg::kDataAbsolute, 1109},
        {msg::kDataRelative, 1110},
        {msg::kLocCwCcw, 1111},
        {msg::kLocPulseDirection, 1112},
        {msg::kSegments1, 1113},
        {msg::kSegments2, 1114},
        {msg::kSegments3, 1115},
        {msg::kSegments4, 1116},
        {msg::kSegments5, 1117},
        {msg::kSegments6, 1118},
        {msg::kSegments7, 1119},
        {msg::kSegments8, 1120},
        {msg::kForward, 1121},
        {msg::kReverse, 1122},
        {msg::kStartSpeedRange, 1123},
        {msg::kLocSpeedRange, 1124},
        {msg::kAccTimeRange, 1125},
        {msg::kDecTimeRange, 1126},
        {msg::kMinSpeedRange, 1127},
        {msg::kMaxSpeedRange, 1128},
        {msg::kPulseChannel1Caption, 1129},
        {msg::kPulseChannel2Caption, 1130},
        {msg::kSegmentSpeedRange, 1131},
        {msg::kSegmentPositionRange, 1132},
        {msg::kTimeBase200ns, 1133},
        {msg::kTimeBase51us, 1134},
        {msg::kPeriodRange51us, 1135},
        {msg::kPeriodRange200ns, 1136},
        {msg::kWidthRange, 1137},
        {msg::kStartAddressInRun, 1138},
        {msg::kPlainOutput, 1139},
        {msg::kMinusNotFirst, 1200},
        {msg::kBadNumberFormat, 1201},
        {msg::kUnsupportedSaveName, 1202},
        {msg::kUnsupportedFileType, 1203},
        {msg::kFileOperationFailed, 1204},
        {msg::kHelpEntry, 1205},
        {msg::kDifferencesEntry, 1206},
        {msg::kDifferencesCaption, 1207},
        {msg::kDifferencesField, 1208},
        {msg::kDifferencesOnScreen, 1209},
        {msg::kDifferencesInPlc, 1210},
        {msg::kSaveFileCaption, 1211},
        {msg::kOpenFileCaption, 1212},
        {msg::kOkButton, 1213},
        {msg::kYesButton, 1214},
        {msg::kNoButton, 1215},
        {msg::kBinaryFileFilter, 1216},
        {msg::kTextFileFilter, 1217},
        {msg::kAllFilesFilter, 1218},
        {msg::kPreviewCaption, 1219},
        {msg::kPreviewPlotName, 1220},
        {msg::kPreviewSpeedAxis, 1221},
        {msg::kPreviewTimeAxis, 1222},
        {msg::kPhaseAccelerate, 1223},
        {msg::kPhaseUntilInterrupt, 1224},
        {msg::kPhaseCruise, 1225},
        {msg::kPhaseDecelerate, 1226},
        {msg::kPhaseSegment, 1227},
        {msg::kPhaseLine, 1228},
        {msg::kSecondsValue, 1229},
        {msg::kPreviewSpeedControl, 1230},
        {msg::kPreviewStalls, 1231},
        {msg::kPreviewSegmentWithoutValue, 1232},
        {msg::kPreviewTotalTime, 1233},
        {msg::kPreviewTotalTimeFromInterrupt, 1234},
        {msg::kPreviewPeakSpeed, 1235},
        {msg::kPreviewTravel, 1236},
        {msg::kPreviewTravelFromInterrupt, 1237},
        {msg::kPreviewReverse, 1238},
        {msg::kPreviewTriangle, 1239},
        {msg::kDifferenceTipLine, 1240},
        {msg::kDifferingDescription, 1241},
        {msg::kEnterAnInteger, 1242},
        {msg::kStartAddressOverlap, 1250},
        {msg::kStartAddressNotRead, 1251},
        {msg::kStartAddressesUnknown, 1252},
        {msg::kBlocksWritten, 1253},
        {msg::kServerNotFound, 1254},
        {msg::kServerNotStarting, 1255},
        {msg::kServerNotAnswering, 1256},
        {msg::kHelpCaption, 1280},
        {msg::kHelpBack, 1281},
        {msg::kHelpForward, 1282},
        {msg::kHelpContents, 1283},
        {msg::kHelpClose, 1284},
        {msg::kDifferenceLine, 1285},
        {msg::kHistoryTime, 1290},
        {msg::kHistoryLink, 1291},
        {msg::kHistoryPlcName, 1292},
        {msg::kHistorySlot, 1293},
        {msg::kHistoryStartAddress, 1294},
        {msg::kHistoryOperation, 1295},
        {msg::kHistoryResult, 1296},
        {msg::kHistoryWrite, 1297},
        {msg::kHistoryRead, 1298},
        {msg::kHistoryDone, 1299},
        {msg::kHistoryFailed, 1300},
        {msg::kChangeLine, 1301},
        {msg::kEarlierCopyUnknown, 1302},
        {msg::kReportTitle, 1303},
        {msg::kReportPlcType, 1304},
        {msg::kReportAssignment, 1305},
        {msg::kHistoryCaption, 1306},
        {msg::kReportPreview, 1307},
        {msg::kReportConsistency, 1308},
        {msg::kReportNotCompared, 1309},
        {msg::kReportSignature, 1310},
        {msg::kReportDate, 1311},
        {msg::kHistoryEntry, 1312},
        {msg::kPlanFile, 1313},
        {msg::kPlanVerified, 1314},
        {msg::kPlanWriteFailed, 1315},
        {msg::kPlanDiffers, 1316},
        {msg::kPlanNoConnection, 1317},
        {msg::kReportEntry, 1318},
        {msg::kPlanSummary, 1319},
        {msg::kInterfaceLocale, 1320},
        {msg::kReasonUnknownExtension, 1321},
        {msg::kReasonNotFound, 1322},
        {msg::kReasonNotAFile, 1323},
        {msg::kReasonCannotRead, 1324},
        {msg::kReasonCannotWrite, 1325},
        {msg::kReasonBadFormat, 1326},
        {msg::kReasonNoPermission, 1327},
        {msg::kReasonDiskFull, 1328},
        {msg::kReasonReadOnly, 1329},
        {msg::kReasonNoFolder, 1330},
        {msg::kReasonWithCause, 1331},
        {msg::kInputListName, 1332},
        {msg::kOutputListName, 1333},
        {msg::kPulseBannerName, 1334},
        {msg::kIoBannerName, 1335},
        {msg::kBannerDescription, 1336},
        {msg::kProfilePictureName, 1337},
        {msg::kAutoRunPictureDescription, 1338},
        {msg::kInterruptPictureDescription, 1339},
        {msg::kMultiSegmentPictureDescription, 1340},
        {msg::kSpeedControlPictureDescription, 1341},
        {msg::kRunModeListName, 1342},
        {msg::kChooserPrompt, 1343},
        {msg::kChooserColumns, 1344},
        {msg::kChooserListName, 1345},
        {msg::kChooserCablePulled, 1346},
        {msg::kChooserCableIn, 1347},
        {msg::kChooserTypeCode, 1348},
        {msg::kChooserButtons, 1349},
        {msg::kCompareBeforeWriteEntry, 1350},
        {msg::kWriteCheckCaption, 1351},
        {msg::kWriteCheckChanges, 1352},
        {msg::kWriteCheckNoChanges, 1353},
        {msg::kWriteCheckWrite, 1354},
        {msg::kWriteCheckCancel, 1355},
        {msg::kPlcCopyNotRead, 1356},
        {msg::kReadCopyFirst, 1357},
        {msg::kWriteCancelled, 1358},
        {msg::kJournalEntry, 1370},
        {msg::kJournalCaption, 1371},
        {msg::kJournalChanges, 1372},
        {msg::kJournalUndoneColumn, 1373},
        {msg::kJournalUndone, 1374},
        {msg::kStepIoDialog, 1375},
        {msg::kStepFileLoad, 1376},
        {msg::kStepRestoreDefaults, 1377},
        {msg::kStepPlcRead, 1378},
        {msg::kStepStartAddress, 1379},
        {msg::kStartAddressCaption, 1380},
        {msg::kCompareCancelled, 1391},
        {msg::kSameAsFile, 1392},
        {msg::kDiffersFromFile, 1393},
        {msg::kFileDifferencesCaption, 1394},
        {msg::kRecentFiles, 1395},
        {msg::kTransferProgress, 1396},
        {msg::kCaptionSpeedAxis, 1410},
        {msg::kCaptionTimeAxis, 1411},
        {msg::kCaptionStartSpeed, 1412},
        {msg::kCaptionTargetSpeed, 1413},
        {msg::kCaptionTravel, 1414},
        {msg::kCaptionInterrupt, 1415},
        {msg::kCaptionLowestSpeed, 1416},
        {msg::kCaptionStepSpeed, 1417},
        {msg::kCaptionStepPosition, 1418},
        {msg::kCaptionPlateauSpeed, 1419},
    };
    // Collects the ids in row order and keeps that order for the comparison below. Sorting here
    // would hide a row that stands in the wrong place.
    std::vector<int> ids;
    // The checks in this loop are non-fatal, so one run reports every wrong row instead of
    // stopping at the first.
    for (const NamedId& n : names) {
        // Catches a renumbered constant. If msg::kPwmSendFailed became 1021 while its row still
        // says 1020, this fails even though 1021 has a text of its own and the lookup by number
        // would succeed.
        EXPECT_EQ(n.named, n.id);
        // An entry that exists but has an empty text fails as well. The lookup uses the literal,
        // so it still tests the intended message when the constant is wrong, and the printed id
        // tells which row it was.
        EXPECT_FALSE(builtInMessage(n.id).empty()) << n.id;
        ids.push_back(n.id);
    }
    // Every message of the table has its name.
    std::vector<int> tableIds;
    // Walks the table itself, the opposite direction to the loop above. That loop can only find
    // faults in ids that have a row; this one brings in ids that nobody listed.
    for (const BuiltInMessage& m : builtInMessages())
        tableIds.push_back(m.id);
    // Vector equality covers length, order and repetition at once. A table entry 1420 without a
    // row makes the second vector one longer, a repeated id does the same, and two swapped rows
    // differ at their positions.
    EXPECT_EQ(ids, tableIds);
    // The row above compares msg::kFontFace with 1080, and this line compares the message_id name
    // with the same literal, so for this id the two spellings cannot drift apart.
    EXPECT_EQ(message_id::kFontFace, 1080);  // the earlier spelling still names the same ids
}

// Only the lookup by dialog id is tested here; what the templates contain is left to the control
// test below.
TEST(ResourceIds, DialogIdsResolveToTheirTemplates) {
    // The list is kept by hand. A new dialog is not covered until its id is added here.
    for (int id : {dialog_id::kAbout, dialog_id::kMain, dialog_id::kIoAssign, dialog_id::kPulse,
                   dialog_id::kPwm, dialog_id::kFileOperations, dialog_id::kRunMode}) {
        const ui::DialogTemplate* d = ui::findDialogTemplate(id);
        // Fatal on purpose: the next line dereferences the pointer. A missing template therefore
        // ends the test, and the ids after it in the list are not tried in that run.
        ASSERT_NE(d, nullptr) << id;
        // A non-null result is not enough: a lookup that returned some other dialog's template
        // would pass the check above and fail here.
        EXPECT_EQ(d->id, id);
    }
}

// One dialog with the control ids that its template must contain. Ids are looked up within their
// own dialog, so an id found only in another dialog's template does not count.
struct DialogControls {
    int dialogId;
    // Each id is looked up on its own, so neither the order nor a repetition changes the result.
    // Ids are grouped only for reading.
    std::vector<int> ids;
};

// Joins id lists: {1, 2} + {3} gives {1, 2, 3}. The standard library has no such operator for
// vectors, and argument-dependent lookup would search only std, so it has to be declared in this
// namespace ahead of its uses. It returns by value, which the loop over the panel ids relies on:
// the joined temporary lives as long as that loop, while a reference to the parameter would
// dangle.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    // The left operand is a copy or a moved temporary, so appending to it leaves the caller's list
    // unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns a fixed array of ids into a vector so that it can be joined with others. N is deduced, so
// arrays of different lengths need no separate overloads.
template <std::size_t N>
std::vector<int> all(const std::array<int, N>& ids) {
    // The braces hold two iterators, not two elements. Iterators do not convert to int, so the
    // initializer-list constructor does not fit and the range constructor copies all N ids.
    return {ids.begin(), ids.end()};
}

// Checks one direction only: each listed name must have its control. A template control that no
// name refers to goes unnoticed.
TEST(ResourceIds, ControlIdsResolveInTheirDialogs) {
    namespace c = control;
    // Holds the controls that have a name of their own or sit in an id array. Controls addressed
    // as a first id plus an offset are not listed; the loops after this table check them.
    const std::vector<DialogControls> named{
        {dialog_id::kMain,
         {c::kSelectConnection,
          c::kRefresh,
          c::kConfigureIo,
          c::kFileOperations,
          c::kWrite,
          c::kRead,
          c::kRestoreDefaults,
          c::kSeries,
          c::kConnectionName,
          c::kStatusLine,
          c::kScanTime,
          c::kMaxScanTime,
          c::kVersion,
          c::kCommInfo,
          c::kConnectionState,
          c::kModuleMode,
          c::kPlcState,
          c::kConsistency,
          c::kSlotList,
          c::kCurrentPlcGroup,
          c::kSeriesCaption,
          c::kConnectionNameCaption,
          c::kCommInfoCaption,
          c::kConnectionStateCaption,
          c::kPlcStateCaption,
          c::kModulesGroup,
          c::kStartAddressGroup,
          c::kModuleConfigGroup,
          c::kModuleInfoGroup,
          c::kModuleModeCaption,
          c::kScanTimeCaption,
          c::kMaxScanTimeCaption,
          c::kVersionCaption,
          c::kOperationsGroup,
          c::kConsistencyCaption,
          c::kStatusLineCaption}},
        {dialog_id::kAbout, {c::about::kOk, c::about::kVersion}},
        {dialog_id::kFileOperations,
         {c::file::kLoad, c::file::kSave, c::file::kStatus, c::file::kCompare}},
        {dialog_id::kRunMode,
         {c::run_mode::kBanner, c::run_mode::kModeList, c::run_mode::kDescription,
          c::run_mode::kOk}},
        {dialog_id::kIoAssign,
         all(c::io::kInputCaptions) + all(c::io::kInputLists) + all(c::io::kOutputCaptions) +
             all(c::io::kOutputLists) +
             std::vector<int>{c::io::kInputsGroup, c::io::kOutputsGroup, c::io::kOk, c::io::kCancel,
                              c::io::kSlotCaption}},
        {dialog_id::kPulse, all(c::pulse::kSegmentCaptions) + all(c::pulse::kSegmentSpeeds) +
                                all(c::pulse::kSegmentPositions) +
                                std::vector<int>{c::pulse::kRunModeCaption,
                                                 c::pulse::kRunMode,
                                                 c::pulse::kDataModeCaption,
                                                 c::pulse::kDataMode,
                                                 c::pulse::kLocModeCaption,
                                                 c::pulse::kLocMode,
                                                 c::pulse::kSegCountCaption,
                                                 c::pulse::kSegCount,
                                                 c::pulse::kDirectionCaption,
                                                 c::pulse::kDirection,
                                                 c::pulse::kPicture,
                                                 c::pulse::kChannelLabel,
                                                 c::pulse::kOk,
                                                 c::pulse::kCancel,
                                                 c::pulse::kStartSpeedCaption,
                                                 c::pulse::kStartSpeed,
                                                 c::pulse::kStartSpeedUnit,
                                                 c::pulse::kLocSpeedCaption,
                                                 c::pulse::kLocSpeed,
                                                 c::pulse::kLocSpeedUnit,
                                                 c::pulse::kAccTimeCaption,
                                                 c::pulse::kAccTime,
                                                 c::pulse::kAccTimeUnit,
                                                 c::pulse::kDecTimeCaption,
                                                 c::pulse::kDecTime,
                                                 c::pulse::kDecTimeUnit,
                                                 c::pulse::kMinSpeedCaption,
                                                 c::pulse::kMinSpeed,
                                                 c::pulse::kMinSpeedUnit,
                                                 c::pulse::kMaxSpeedCaption,
                                                 c::pulse::kMaxSpeed,
                                                 c::pulse::kMaxSpeedUnit,
                                                 c::pulse::kLocPositionCaption,
                                                 c::pulse::kLocPosition,
                                                 c::pulse::kSpeedRowCaption,
                                                 c::pulse::kPositionRowCaption,
                                                 c::pulse::kGridRowLine}},
        {dialog_id::kPwm,
         {c::pwm::kTimeBaseCaption, c::pwm::kTimeBase, c::pwm::kWidthCaption, c::pwm::kWidth,
          c::pwm::kPeriodCaption, c::pwm::kPeriod, c::pwm::kOk, c::pwm::kCancel}},
    };
    for (const DialogControls& d : named) {
        const ui::DialogTemplate* t = ui::findDialogTemplate(d.dialogId);
        // Must stop the test, since the template is dereferenced for each id below. It also covers
        // the later lookups of the main, pulse and I/O templates, which are used without a null
        // check: all three dialogs are in the table, so the test does not get that far if one is
        // missing.
        ASSERT_NE(t, nullptr) << d.dialogId;
        // Missing controls are non-fatal, so a run lists all of them, each with its dialog id and
        // control id.
        for (int id : d.ids)
            EXPECT_NE(ui::findControl(*t, id), nullptr) << d.dialogId << " " << id;
    }
    const ui::DialogTemplate& main = *ui::findDialogTemplate(dialog_id::kMain);
    // Four controls of each kind, k from 0 to 3. Apart from the start address, which goes through
    // a function, the ids are the first one plus k, so each group must keep four consecutive
    // numbers. Giving the fourth control of a group some other number in the template breaks the
    // lookup for k = 3.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(ui::findControl(main, c::startAddress(k)), nullptr);
        EXPECT_NE(ui::findControl(main, c::kStartAddressCaption0 + k), nullptr);
        EXPECT_NE(ui::findControl(main, c::kInputFunction0 + k), nullptr);
        EXPECT_NE(ui::findControl(main, c::kOutputFunction0 + k), nullptr);
        EXPECT_NE(ui::findControl(main, c::kInputCaption0 + k), nullptr);
        EXPECT_NE(ui::findControl(main, c::kOutputCaption0 + k), nullptr);
    }
    const ui::DialogTemplate& pulse = *ui::findDialogTemplate(dialog_id::kPulse);
    // Nine column lines, with offsets 0 to 8 from the first id. They too depend on consecutive
    // numbers, and the printed j tells which line is missing.
    for (int j = 0; j < 9; ++j)
        EXPECT_NE(ui::findControl(pulse, c::pulse::kGridColumnLine0 + j), nullptr) << j;
    // The input panels are made at run time: none of their ids may name a template control.
    const ui::DialogTemplate& io = *ui::findDialogTemplate(dialog_id::kIoAssign);
    // The expectation is reversed here: finding a control is the failure. If the template used one
    // of these ids, the dialog would hold two controls with the same id once the panel is created,
    // and a lookup by id could return the wrong one. The single caption id is wrapped in a vector
    // because the joining operator takes only vectors.
    for (int id : all(c::io::kPanelRow1) + all(c::io::kPanelRow2) + all(c::io::kPanelRow3) +
                      all(c::io::kPanelRow4) + std::vector<int>{c::io::kPanelCaption})
        EXPECT_EQ(ui::findControl(io, id), nullptr) << id;
}

// The About box formats message 1000 with the four parts of the version the build generates.
TEST(ProgramVersion, ComesFromTheProjectVersion) {
    // The version is pinned in three forms: the four numbers here, the text below and the
    // formatted About line. A version change has to update all three expectations together.
    EXPECT_EQ(kProgramVersion, (std::array<uint16_t, 4>{1, 0, 0, 6}));
    EXPECT_EQ(kProgramVersionText, "1.0.0.6");
    // The expected line has 17 characters plus the terminator, so 64 leaves ample room. A longer
    // message would be cut but still terminated, and the comparison below would then fail.
    char about[64];
    // The format comes from the message table, so its placeholders must match the arguments: four
    // integers, in the order of the version parts. The uint16_t values are promoted to int when
    // passed. The std::string supplies the terminated text that snprintf needs, and as a temporary
    // it lives until the call has finished.
    std::snprintf(about, sizeof about, std::string(builtInMessage(msg::kAboutVersion)).c_str(),
                  kProgramVersion[0], kProgramVersion[1], kProgramVersion[2], kProgramVersion[3]);
    // Compares the characters, not the pointers, and the whole line, so a change to the product
    // text in message 1000 fails here as well as a wrong number.
    EXPECT_STREQ(about, "Z4-MERIX V1.0.0.6");
}

}  // namespace
}  // namespace merix
