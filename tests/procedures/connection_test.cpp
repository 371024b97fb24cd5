// The start-up sequence, "选择连接", PLC detection, the slot scan and the run-mode choice.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

namespace merix::test {
namespace {

// Drives the connection procedures against the fake PLC. Tests compare three records: the link
// operations in plc.calls, the transfers in plc.log, and what the window shows.
class ConnectionTest : public ProceduresTest {
  protected:
    // A type-90 PLC in STOP with a MERIX module in slot 1 at R3400.
    void standardPlc() {
        plc.setPlc(90, false, {1});
        // Each slot's start address sits at 3896 + slot, so slot 1 takes 1792 from word 3897.
        plc.setWord(3896, 1664);
        plc.setWord(3897, 1792);
        plc.setWord(3898, 1920);
        // Offset 4 of the module image carries the mode of input 0. Finding 3 in cfg.inputMode[0]
        // later proves that the module was really read.
        plc.setWord(1792 + 4, 0x0003);  // A plain input
    }
};

TEST_F(ConnectionTest, StartupConnectsDetectsScansReadsAndPolls) {
    standardPlc();
    proc.startupConnect();

    // The release comes first even when nothing was connected yet, so running the start-up again
    // cannot leave two links alive. The 7 is the handle the fake PLC gives out.
    EXPECT_EQ(plc.calls,
              (std::vector<std::string>{"release", "connect", "open", "attach 7", "registerPoll"}));
    // Type code, SPD 440, CPU information, slot table: each with the busy indication.
    ASSERT_GE(plc.log.size(), 4u);
    // System byte 15 holds the PLC type code, which selects the slot table columns used further
    // on.
    EXPECT_EQ(plc.log[0].address, 15u);
    EXPECT_TRUE(plc.log[1].isWrite);
    EXPECT_EQ(plc.log[1].address, 1088u);
    EXPECT_EQ(plc.log[1].data, std::vector<uint8_t>{1});
    EXPECT_EQ(plc.log[2].address, 1089u);
    EXPECT_EQ(plc.log[2].count, 24);
    EXPECT_EQ(plc.log[3].address, 358u);
    EXPECT_EQ(plc.log[3].count, 5);
    // The count is in 16-bit words, so 5 words arrive as 10 bytes.
    EXPECT_EQ(plc.log[3].data.size(), 10u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plc.log[i].flags, 1u);

    EXPECT_EQ(cfg.plcTypeCode, 90);
    EXPECT_EQ(window.text(control::kSeries), T(1038));
    EXPECT_EQ(window.text(control::kConnectionName), "PLC-1");
    EXPECT_EQ(window.slotEntries, std::vector<std::string>{" --Base0 Slot1--"});
    // This is the position in the list, not the slot number: slot 1 is the single entry, so the
    // index is 0 while curSlot is 1.
    EXPECT_EQ(window.selectedSlotEntry, 0);
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1004));
    EXPECT_EQ(window.labels[control::kConnectionState].background, colour::kGood);
    EXPECT_EQ(cfg.inputMode[0], 3u);
    EXPECT_EQ(proc.session().online, true);
    EXPECT_TRUE(window.timerRunning);

    // The first two items are fixed system addresses. The third follows the current slot's start
    // address, so the list has to be registered after the slot scan.
    const auto& poll = plc.pollItems();
    ASSERT_EQ(poll.size(), 3u);
    EXPECT_EQ(poll[0].address, 266u);
    EXPECT_EQ(poll[1].address, 265u);
    EXPECT_EQ(poll[2].area, area::kRegister);
    EXPECT_EQ(poll[2].address, 1792u);
    EXPECT_EQ(poll[2].count, 4);
    EXPECT_EQ(poll[2].data.size(), 8u);
}

TEST_F(ConnectionTest, ServerUnreachableDisablesPlcCommandsAndSaysWhy) {
    plc.serverReachable = false;
    prompts.expectBox(T(msg::kServerNotFound));
    proc.startupConnect();
    EXPECT_EQ(proc.session().online, false);
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1003));
    EXPECT_EQ(window.labels[control::kConnectionState].background, colour::kStopped);
    EXPECT_EQ(window.lastStatus(), T(msg::kServerNotFound));
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(window.isEnabled(id)) << id;
    // Configuring the I/O needs no PLC, so it stays available off-line.
    EXPECT_TRUE(window.isEnabled(control::kConfigureIo));
    EXPECT_TRUE(plc.log.empty());  // and no run-mode choice: none was scripted
    prompts.verify();

    // Once a server is there, "选择连接" runs the whole start-up: a new link, then the PLC.
    standardPlc();
    plc.serverReachable = true;
    plc.calls.clear();
    // With no link left from the failed start-up, this goes through release and connect again.
    // When a link exists, the same command begins at "open".
    EXPECT_TRUE(proc.selectConnection());
    EXPECT_EQ(plc.calls,
              (std::vector<std::string>{"release", "connect", "open", "attach 7", "registerPoll"}));
    EXPECT_EQ(proc.session().online, true);
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_TRUE(window.isEnabled(control::kWrite));
}

// The second member of the problem names the server program: a path when it cannot start, and a
// name in parentheses when it does not answer. The not-found message takes no such detail.
TEST(ConnectProblemText, NamesWhatFailed) {
    const MessageLookup lookup = [](int id) { return std::string(builtInMessage(id)); };
    const struct {
        ConnectProblem problem;
        std::string expected;
    } cases[] = {
        {{ServerProblem::notFound, {}}, std::string(builtInMessage(msg::kServerNotFound))},
        {{ServerProblem::notStarting, "/opt/x/ferrum"},
         "通讯服务程序 /opt/x/ferrum 无法启动，无法连接PLC。请点击“选择连接”再试。"},
        {{ServerProblem::notAnswering, "IPCCommServer"},
         "通讯服务程序 (IPCCommServer) 没有应答，无法连接PLC。请点击“选择连接”再试。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connectProblemText(lookup, c.problem), c.expected);
}

// The server answers here but gives handle 0, meaning no connection. Unlike an unreachable server,
// this leads to the run-mode choice.
TEST_F(ConnectionTest, NoConnectionHandleOpensRunModeDialogOffline) {
    plc.nextConnectionId = 0;
    prompts.expectRunMode(RunMode::offline);
    proc.startupConnect();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(proc.session().online, false);
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(window.isEnabled(id)) << id;
    EXPECT_TRUE(window.isEnabled(control::kSelectConnection));
    EXPECT_TRUE(window.isEnabled(control::kConfigureIo));
    // Values of a PLC that is not there are replaced by dots on a neutral background, so nothing
    // stale looks current.
    for (int id : {1102, 1023}) {
        EXPECT_EQ(window.labels[id].text, "...");
        EXPECT_EQ(window.labels[id].background, colour::kButtonFace);
    }
    for (int id : {1021, 1022, 1169, 1114})
        EXPECT_EQ(window.text(id), "...") << id;
    EXPECT_EQ(proc.session().commInfoText, "...");
    // Choosing off-line posts no new start-up; choosing to reconnect does.
    EXPECT_EQ(window.startupPosts, 0);
}

TEST_F(ConnectionTest, SlotScanFollowsTheTypeCodeColumns) {
    const struct {
        uint8_t type;
        // Slot table positions that hold a module. The type code decides which of them count: type
        // 124 with 0 and 1 filled lists slot 0 alone, and type 122 with 0 to 3 filled leaves out
        // slot 3.
        std::vector<int> bytes;
        std::vector<std::string> entries;
        // The first slot found. It becomes the current one, has the one enabled start address
        // field, and picks the expected message 1029 + slot, so slot 2 gives 1031.
        int slot;
    } cases[] = {
        {87, {1, 3}, {" --Base0 Slot1--", " --Base0 Slot3--"}, 1},
        {124, {0, 1}, {" --Base0 Slot0--"}, 0},
        {85, {0, 2, 3}, {" --Base0 Slot2--", " --Base0 Slot3--"}, 2},
        {122, {0, 1, 2, 3}, {" --Base0 Slot0--", " --Base0 Slot1--", " --Base0 Slot2--"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Assigning into the existing object replaces its state but keeps its address. The type
        // code is cleared as well, so a case cannot pass on the result of the one before.
        plc = FakePlc();
        plc.setPlc(c.type, false, c.bytes);
        cfg.plcTypeCode = 0;
        // The pointer words of a fresh PLC were never configured.
        prompts.expectBox(T(1029 + c.slot)).expectBox(T(1025));
        proc.startupConnect();
        prompts.verify();
        EXPECT_EQ(window.slotEntries, c.entries);
        EXPECT_EQ(cfg.curSlot, c.slot);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(window.isEnabled(control::startAddress(slot)), slot == c.slot) << slot;
        }
    }
}

TEST_F(ConnectionTest, UnknownTypeCodeFindsNoSlot) {
    plc.setPlc(0x41, false, {0, 1, 2, 3});
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(proc.startupConnect());
    EXPECT_EQ(cfg.plcTypeCode, 0);
    // The series and connection state must already be shown when the run-mode dialog opens.
    ASSERT_TRUE(window.inOrder({"text 1021 ....", "label 1023 " + T(1003), "run-mode"}));
    // -1 means that no slot is chosen.
    EXPECT_EQ(cfg.curSlot, -1);
    EXPECT_EQ(plc.registerWrites().size(), 0u);
    EXPECT_EQ(proc.session().online, false);
}

// The PLC behind the connection changes to one of an unsupported type: nothing of the last
// family stays, so its slot table columns and pointer words are not applied to the new PLC.
TEST_F(ConnectionTest, UnknownTypeCodeAfterASupportedOneFindsNoSlot) {
    standardPlc();
    ASSERT_TRUE(proc.startupConnect());
    ASSERT_EQ(cfg.plcTypeCode, 90);
    ASSERT_EQ(window.text(control::kSeries), T(1038));

    // Only the type byte changes. The slot table still marks slot 1, so a scan that kept the
    // columns of type 90 would wrongly find a module.
    plc.setSystemByte(15, 0x41);
    plc.nextConnectionId = 9;
    plc.log.clear();
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(proc.selectConnection());
    EXPECT_EQ(cfg.plcTypeCode, 0);
    // The old family's texts and the slot list are cleared before the user is asked for the run
    // mode.
    EXPECT_TRUE(window.inOrder({"text 1021 ....", "text 1022 ....", "slots 0", "run-mode"}));
    EXPECT_TRUE(plc.registerWrites().empty());
    EXPECT_EQ(proc.session().online, false);
    // No slot is chosen any more: a write finds no module.
    EXPECT_EQ(cfg.curSlot, -1);
    EXPECT_FALSE(proc.writeModule());
    EXPECT_TRUE(plc.registerWrites().empty());
    EXPECT_EQ(window.lastStatus(), T(1008));
}

// Fails one detection step per case: the type code, SPD 440, the CPU information and the slot
// table. The first and last share message 1035.
TEST_F(ConnectionTest, DetectionFailuresShowTheirMessages) {
    const struct {
        uint32_t address;
        int message;
    } cases[] = {{15, 1035}, {1088, 1036}, {1089, 1037}, {358, 1035}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        plc = FakePlc();
        plc.setPlc(90, false, {0});
        // The area is tested too, because register and system addresses are separate number
        // ranges.
        plc.failWhen = [&](const FakePlc::Transfer& t, std::size_t) {
            return t.area == area::kSystem && t.address == c.address;
        };
        prompts.expectRunMode(RunMode::offline);
        window.statusHistory.clear();
        proc.startupConnect();
        prompts.verify();
        ASSERT_FALSE(window.statusHistory.empty());
        // The failed step's message must be the first one shown, as going off-line may add others
        // after it. This is why the history is cleared in each round.
        EXPECT_EQ(window.statusHistory.front(), T(c.message));
        EXPECT_EQ(proc.session().online, false);
    }
}

TEST_F(ConnectionTest, ConnectionNameShownOnlyWhenValid) {
    standardPlc();
    // The leading 0 marks the name as not valid; the text beside it must then not be shown.
    plc.name = {0, "stale"};
    proc.startupConnect();
    EXPECT_EQ(window.text(control::kConnectionName), "");
}

TEST_F(ConnectionTest, ReconnectPostsAFullStartupThatReleasesTheOldLink) {
    standardPlc();
    proc.startupConnect();
    ASSERT_EQ(proc.session().online, true);

    // A write fails; "重新链接" is chosen.
    prompts.expectRunMode(RunMode::reconnect);
    // Set after the start-up because detection itself writes to the PLC and would fail too. It is
    // cleared again before the second start-up for the same reason.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.isWrite; };
    proc.writeModule();
    // The failed write merely posts the start-up. Until the window runs it, the session stays
    // off-line.
    EXPECT_EQ(window.startupPosts, 1);
    EXPECT_EQ(proc.session().online, false);

    // The window runs the posted start-up: the old objects go before the new ones come.
    plc.failWhen = nullptr;
    plc.calls.clear();
    plc.log.clear();
    proc.startupConnect();
    EXPECT_EQ(plc.calls,
              (std::vector<std::string>{"release", "connect", "open", "attach 7", "registerPoll"}));
    // One live link proves that the old one was released and not just forgotten.
    EXPECT_EQ(plc.liveLinks, 1);
    EXPECT_EQ(plc.log[0].address, 15u);  // detection again
    EXPECT_EQ(proc.session().online, true);
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(ConnectionTest, SelectConnectionWithoutHandleChangesNothing) {
    standardPlc();
    proc.startupConnect();
    // Drops the events of the start-up, so that the exact comparison below sees the command alone.
    window.clear();
    plc.calls.clear();
    plc.nextConnectionId = 0;
    EXPECT_FALSE(proc.selectConnection());
    // The timer stops for the wait and runs again; nothing else is shown.
    EXPECT_EQ(window.events, (std::vector<std::string>{"timer stop", "timer start"}));
    // The new handle is requested before the old one is touched. When none comes, there is no
    // attach and no close, and handle 7 stays in use.
    EXPECT_EQ(plc.calls, std::vector<std::string>{"open"});
    EXPECT_EQ(proc.session().connectionId, 7u);
    EXPECT_TRUE(proc.session().online);
}

TEST_F(ConnectionTest, SelectConnectionReplacesPlcConnectionAndReads) {
    standardPlc();
    prompts.expectRunMode(RunMode::offline);
    plc.nextConnectionId = 0;
    proc.startupConnect();  // no handle: off-line
    ASSERT_EQ(proc.session().online, false);

    plc.nextConnectionId = 9;
    plc.calls.clear();
    plc.log.clear();
    proc.selectConnection();
    // The failed start-up registered no poll list: this one does, at the slot just read.
    EXPECT_EQ(plc.calls, (std::vector<std::string>{"open", "attach 9", "registerPoll"}));
    EXPECT_EQ(plc.log[0].address, 266u);  // the PLC mode first
    // Reading the PLC mode takes the first two transfers, so detection starts with the third.
    EXPECT_EQ(plc.log[2].address, 15u);
    EXPECT_EQ(window.labels[control::kPlcState].text, "STOP");
    EXPECT_EQ(proc.session().online, true);
    EXPECT_EQ(proc.session().connectionId, 9u);
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(window.isEnabled(id)) << id;
    EXPECT_EQ(cfg.inputMode[0], 3u);
    ASSERT_EQ(plc.pollItems().size(), 3u);
    EXPECT_EQ(plc.pollItems()[2].address, 1792u);
    EXPECT_TRUE(window.timerRunning);

    // The ticks show the PLC, not a silent one.
    plc.deliverPoll();
    proc.pollTick();
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1004));
    EXPECT_TRUE(window.isEnabled(control::kWrite));
}

// The replaced handle is closed, and the poll list moves to the new connection.
TEST_F(ConnectionTest, SelectConnectionWhileOnlineClosesTheReplacedHandle) {
    standardPlc();
    proc.startupConnect();
    plc.nextConnectionId = 9;
    plc.calls.clear();
    ASSERT_TRUE(proc.selectConnection());
    // The old handle is closed after the new one is attached, and the poll list is registered
    // last, on the connection that stays.
    EXPECT_EQ(plc.calls, (std::vector<std::string>{"open", "attach 9", "close 7", "registerPoll"}));
    EXPECT_EQ(proc.session().connectionId, 9u);
    EXPECT_EQ(proc.session().online, true);
    EXPECT_TRUE(window.timerRunning);

    // The same handle again: nothing to close.
    plc.calls.clear();
    ASSERT_TRUE(proc.selectConnection());
    // A close here would end the connection in use, because the old and new handles are both 9.
    EXPECT_EQ(plc.calls, (std::vector<std::string>{"open", "attach 9", "registerPoll"}));
}

// Even a read that stops early leaves the status display running once the connection is made.
TEST_F(ConnectionTest, SelectConnectionRestartsTheTimerAfterAShortRead) {
    standardPlc();
    prompts.expectRunMode(RunMode::offline);
    plc.nextConnectionId = 0;
    proc.startupConnect();
    plc.nextConnectionId = 9;
    // Matches the read of the module image. Detection uses smaller counts, such as 24 and 5, and
    // therefore still succeeds.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.count == 128; };
    // The result tells whether the connection was made, not whether the module was read.
    ASSERT_TRUE(proc.selectConnection());
    EXPECT_EQ(window.lastStatus(), T(1027));
    EXPECT_EQ(proc.session().online, true);
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(ConnectionTest, SelectConnectionModeFailureOpensRunModeDialog) {
    standardPlc();
    proc.startupConnect();
    ASSERT_TRUE(window.timerRunning);
    prompts.expectRunMode(RunMode::offline);
    // Address 266 is the PLC mode, the first thing read on a new connection, so the command stops
    // before detection.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.address == 266; };
    window.statusHistory.clear();
    proc.selectConnection();
    EXPECT_EQ(window.statusHistory.front(), T(1034));
    EXPECT_TRUE(prompts.done());
    // Off-line now: no tick brings the PLC commands back behind the off-line display.
    EXPECT_EQ(proc.session().online, false);
    EXPECT_FALSE(window.timerRunning);
    EXPECT_FALSE(window.isEnabled(control::kWrite));
}

TEST_F(ConnectionTest, RefreshRescansSlots) {
    standardPlc();
    proc.startupConnect();
    // Moves the module from slot 1 to slot 2 by changing one byte for each slot: the byte at 358 +
    // slot is 0 when the scan should find nothing there.
    plc.setSystemByte(358 + 1, 0);
    plc.setSystemByte(358 + 2, 0x4A);
    proc.refreshInfo();
    EXPECT_EQ(window.slotEntries, std::vector<std::string>{" --Base0 Slot2--"});
    EXPECT_EQ(cfg.curSlot, 2);
    // The session's base address must follow the slot, or later transfers would go to the old
    // module's registers.
    EXPECT_EQ(proc.session().curBase, cfg.slotBase[2]);
    EXPECT_TRUE(window.isEnabled(control::kWrite));
    EXPECT_TRUE(window.timerRunning);

    plc.setSystemByte(358 + 2, 0);
    cfg.curSlot = -1;
    proc.refreshInfo();
    EXPECT_EQ(window.lastStatus(), T(1045));
    EXPECT_FALSE(window.isEnabled(control::kWrite));
    EXPECT_FALSE(window.isEnabled(control::kRefresh));  // until the next good poll tick
    // The timer has to keep running, since a good tick is what enables the refresh button again.
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(ConnectionTest, ReleaseLinkOnlyWithoutCompleteConnection) {
    plc.nextConnectionId = 0;
    prompts.expectRunMode(RunMode::offline);
    proc.startupConnect();
    // Removes the release made by the start-up itself, so the one compared below comes from
    // releaseLink().
    plc.calls.clear();
    proc.releaseLink();
    EXPECT_EQ(plc.calls, std::vector<std::string>{"release"});

    standardPlc();
    plc.nextConnectionId = 7;
    proc.startupConnect();
    plc.calls.clear();
    proc.releaseLink();
    // With a complete connection the call does nothing, so the working link is kept.
    EXPECT_TRUE(plc.calls.empty());
}

TEST_F(ConnectionTest, CloseConnectionOnlyWhileOnlineAndTheNextTickReportsIt) {
    EXPECT_FALSE(proc.closeConnectionCommand());
    EXPECT_TRUE(plc.calls.empty());
    standardPlc();
    proc.startupConnect();
    // Fresh poll data is delivered first, so the loss reported by the later tick comes from the
    // close and not from a PLC that never answered.
    plc.deliverPoll();
    plc.calls.clear();
    EXPECT_TRUE(proc.closeConnectionCommand());
    // The handle is closed but the link is not released.
    EXPECT_EQ(plc.calls, std::vector<std::string>{"close 7"});
    proc.pollTick();
    EXPECT_EQ(window.labels[control::kConnectionState].text, T(1003));
    EXPECT_FALSE(window.isEnabled(control::kWrite));
}

}  // namespace
}  // namespace merix::test
