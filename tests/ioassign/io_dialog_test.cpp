#include "ioassign/io_dialog.h"

#include <gtest/gtest.h>

#include "ioassign/assignment.h"

namespace merix::io {
namespace {

// A record as a loaded file leaves it: other functions, profiles and PWM timing than the start.
ModuleConfig loadedRecord() {
    ModuleConfig c;
    c.inputMode = {1, 3, 0, 0};
    c.outputMode = {1, 0, 4, 0};
    c.profile[0].startSpeed = 0x100;
    c.pwmPeriod[1] = 500;
    c.filterTime[1] = 20;
    return c;
}

void editALot(ModuleConfig& c) {
    initAssignment(c);
    pick(c, ModeList::InputA, 3);
    pick(c, ModeList::Out2, 0);
    c.profile[0].startSpeed = 0x999;  // what the pulse editor committed meanwhile
}

TEST(IoDialogClose, CancelBeforeAnyTransferRestoresTheOpeningRecord) {
    ModuleConfig c = loadedRecord();
    const IoDialogSession session(c);
    editALot(c);
    session.close(c, IoDialogClose::Cancel);
    EXPECT_EQ(c.persistent(), loadedRecord().persistent());
    EXPECT_NE(c.persistent(), PersistentConfig::zeroed());
    EXPECT_EQ(c.profile[0].startSpeed, 0x100u);
    EXPECT_EQ(c.pwmPeriod[1], 500);
}

// A transfer changes nothing about it: what was loaded or edited since is no less the user's.
TEST(IoDialogClose, CancelAfterATransferRestoresTheOpeningRecordToo) {
    ModuleConfig c = loadedRecord();
    c.snapshot();        // written to the PLC
    c.inputMode[1] = 0;  // then changed on screen
    c.pwmWidth[0] = 77;  // and in an editor kept with the close box
    const PersistentConfig opening = c.persistent();
    const IoDialogSession session(c);
    editALot(c);
    session.close(c, IoDialogClose::Cancel);
    EXPECT_EQ(c.persistent(), opening);
    EXPECT_NE(c.persistent(), c.transferredCopy);
}

TEST(IoDialogClose, OkAndTheCloseBoxKeepTheChanges) {
    for (IoDialogClose how : {IoDialogClose::Ok, IoDialogClose::CloseBox}) {
        ModuleConfig c = loadedRecord();
        c.snapshot();
        const IoDialogSession session(c);
        editALot(c);
        const PersistentConfig edited = c.persistent();
        session.close(c, how);
        EXPECT_EQ(c.persistent(), edited);
    }
}

TEST(IoDialog, StatusLineNamesTheSlot) {
    EXPECT_EQ(slotCaption(2), (ShownText{1098, {}}));
    EXPECT_EQ(slotCaption(0), (ShownText{1096, {}}));
    EXPECT_EQ(slotCaption(-1), (ShownText{0, "------"}));
    EXPECT_EQ(slotCaption(4), (ShownText{0, "------"}));
}

}  // namespace
}  // namespace merix::io
