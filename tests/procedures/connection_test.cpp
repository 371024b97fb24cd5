// The start-up sequence, "选择连接", PLC detection, the slot scan and the run-mode choice.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

namespace merix::test {
namespace {

class ConnectionTest : public ProceduresTest {
  protected:
    // A type-90 PLC in STOP with a MERIX module in slot 1 at R3400.
    void standardPlc() {
        plc.setPlc(90, false, {1});
        plc.setWord(3896, 1664);
        plc.setWord(3897, 1792);
        plc.setWord(3898, 1920);
        plc.setWord(1792 + 4, 0x0003);  // A plain input
    }
};

TEST_F(ConnectionTest, StartupConnectsDetectsScansReadsAndPolls) {
    standardPlc();
    proc.startupConnect();

    EXPECT_EQ(plc.calls,
              (std::vector<std::string>{"release", "connect", "open", "attach 7", "registerPoll"}));
    // Type code, SPD 440, CPU information, slot table: each with the busy indication.
    ASSERT_GE(plc.log.size(), 4u);
    EXPECT_EQ(plc.log[0].address, 15u);
    EXPECT_TRUE(plc.log[1].isWrite);
    EXPECT_EQ(plc.log[1].address, 1088u);
    EXPECT_EQ(plc.log[1].data, std::vector<uint8_t>{1});
    EXPECT_EQ(plc.log[2].address, 1089u);
    EXPECT_EQ(plc.log[2].count, 24);
    EXPECT_EQ(plc.log[3].address, 358u);
    EXPECT_EQ(plc.log[3].count, 5);
    EXPECT_EQ(plc.log[3].data.size(), 10u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plc.log[i].flags, 1u);

    EXPECT_EQ(cfg.plcTypeCode, 90);
    EXPECT_EQ(host.text(control::kSeries), T(1038));
    EXPECT_EQ(host.text(control::kConnectionName), "PLC-1");
    EXPECT_EQ(host.slotEntries, std::vector<std::string>{" --Base0 Slot1--"});
    EXPECT_EQ(host.selectedSlotEntry, 0);
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_EQ(host.labels[control::kConnectionState].text, T(1004));
    EXPECT_EQ(host.labels[control::kConnectionState].background, colour::kGood);
    EXPECT_EQ(cfg.inputMode[0], 3u);
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_TRUE(host.timerRunning);

    const auto& poll = plc.pollItems();
    ASSERT_EQ(poll.size(), 3u);
    EXPECT_EQ(poll[0].address, 266u);
    EXPECT_EQ(poll[1].address, 265u);
    EXPECT_EQ(poll[2].area, area::kRegister);
    EXPECT_EQ(poll[2].address, 1792u);
    EXPECT_EQ(poll[2].count, 4);
    EXPECT_EQ(poll[2].data.size(), 8u);
}

TEST_F(ConnectionTest, ServerUnreachableDisablesPlcCommands) {
    plc.serverReachable = false;
    proc.startupConnect();
    EXPECT_EQ(cfg.online, 0u);
    EXPECT_EQ(host.labels[control::kConnectionState].text, T(1003));
    EXPECT_EQ(host.labels[control::kConnectionState].background, colour::kStopped);
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(host.isEnabled(id)) << id;
    EXPECT_TRUE(host.isEnabled(control::kConfigureIo));
    EXPECT_EQ(host.runModeDialogs, 0);
    EXPECT_TRUE(plc.log.empty());
}

TEST_F(ConnectionTest, NoConnectionHandleOpensRunModeDialogOffline) {
    plc.nextConnectionId = 0;
    host.runModeAnswers = {RunMode::offline};
    proc.startupConnect();
    EXPECT_EQ(host.runModeDialogs, 1);
    EXPECT_EQ(cfg.online, 0u);
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(host.isEnabled(id)) << id;
    EXPECT_TRUE(host.isEnabled(control::kSelectConnection));
    EXPECT_TRUE(host.isEnabled(control::kConfigureIo));
    for (int id : {1102, 1023}) {
        EXPECT_EQ(host.labels[id].text, "...");
        EXPECT_EQ(host.labels[id].background, colour::kButtonFace);
    }
    for (int id : {1021, 1022, 1169, 1114})
        EXPECT_EQ(host.text(id), "...") << id;
    EXPECT_EQ(proc.session().commInfoText, "...");
    EXPECT_EQ(host.startupPosts, 0);
}

TEST_F(ConnectionTest, SlotScanFollowsTheTypeCodeColumns) {
    const struct {
        uint8_t type;
        std::vector<int> bytes;
        std::vector<std::string> entries;
        int slot;
    } cases[] = {
        {87, {1, 3}, {" --Base0 Slot1--", " --Base0 Slot3--"}, 1},
        {124, {0, 1}, {" --Base0 Slot0--"}, 0},
        {85, {0, 2, 3}, {" --Base0 Slot2--", " --Base0 Slot3--"}, 2},
        {122, {0, 1, 2, 3}, {" --Base0 Slot0--", " --Base0 Slot1--", " --Base0 Slot2--"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        plc = FakePlc();
        plc.setPlc(c.type, false, c.bytes);
        cfg.plcTypeCode = 0;
        proc.startupConnect();
        host.takeBoxes();  // the never-configured pointer words of a fresh PLC
        EXPECT_EQ(host.slotEntries, c.entries);
        EXPECT_EQ(cfg.curSlot, c.slot);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(host.isEnabled(control::startAddress(slot)), slot == c.slot) << slot;
        }
    }
}

TEST_F(ConnectionTest, UnknownTypeCodeFindsNoSlot) {
    plc.setPlc(0x41, false, {0, 1, 2, 3});
    host.runModeAnswers = {RunMode::offline};
    EXPECT_FALSE(proc.startupConnect());
    EXPECT_EQ(cfg.plcTypeCode, 0);
    ASSERT_TRUE(host.inOrder({"label 1023 " + T(1003), "run-mode dialog"}));
    // Neither the series nor the connection name is shown before the off-line display.
    const auto dialog = host.events.begin() + host.position("run-mode dialog");
    EXPECT_TRUE(std::none_of(host.events.begin(), dialog, [](const std::string& e) {
        return e.starts_with("text 1021 ") || e.starts_with("text 1022 ");
    }));
    EXPECT_EQ(host.runModeDialogs, 1);
    EXPECT_EQ(cfg.curSlot, -1);
    EXPECT_EQ(plc.registerWrites().size(), 0u);
    EXPECT_EQ(cfg.online, 0u);
}

TEST_F(ConnectionTest, DetectionFailuresShowTheirMessages) {
    const struct {
        uint32_t address;
        int message;
    } cases[] = {{15, 1035}, {1088, 1036}, {1089, 1037}, {358, 1035}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        plc = FakePlc();
        plc.setPlc(90, false, {0});
        plc.failWhen = [&](const FakePlc::Transfer& t, std::size_t) {
            return t.area == area::kSystem && t.address == c.address;
        };
        host.runModeAnswers = {RunMode::offline};
        host.statusHistory.clear();
        proc.startupConnect();
        ASSERT_FALSE(host.statusHistory.empty());
        EXPECT_EQ(host.statusHistory.front(), T(c.message));
        EXPECT_EQ(cfg.online, 0u);
    }
}

TEST_F(ConnectionTest, ConnectionNameShownOnlyWhenValid) {
    standardPlc();
    plc.name = {0, "stale"};
    proc.startupConnect();
    EXPECT_EQ(host.text(control::kConnectionName), "");
}

TEST_F(ConnectionTest, ReconnectPostsAFullStartupThatReleasesTheOldLink) {
    standardPlc();
    proc.startupConnect();
    ASSERT_EQ(cfg.online, 1u);

    // A write fails; "重新链接" is chosen.
    host.runModeAnswers = {RunMode::reconnect};
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.isWrite; };
    proc.writeModule();
    EXPECT_EQ(host.startupPosts, 1);
    EXPECT_EQ(cfg.reconnectRequested, 0u);
    EXPECT_EQ(cfg.online, 0u);

    // The window runs the posted start-up: the old objects go before the new ones come.
    plc.failWhen = nullptr;
    plc.calls.clear();
    plc.log.clear();
    proc.startupConnect();
    EXPECT_EQ(plc.calls,
              (std::vector<std::string>{"release", "connect", "open", "attach 7", "registerPoll"}));
    EXPECT_EQ(plc.liveLinks, 1);
    EXPECT_EQ(plc.log[0].address, 15u);  // detection again
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_TRUE(host.timerRunning);
}

TEST_F(ConnectionTest, SelectConnectionWithoutHandleChangesNothing) {
    standardPlc();
    proc.startupConnect();
    host.clear();
    plc.nextConnectionId = 0;
    proc.selectConnection();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(proc.session().connectionId, 7u);
}

TEST_F(ConnectionTest, SelectConnectionReplacesPlcConnectionAndReads) {
    standardPlc();
    host.runModeAnswers = {RunMode::offline};
    plc.nextConnectionId = 0;
    proc.startupConnect();  // no handle: off-line
    ASSERT_EQ(cfg.online, 0u);

    plc.nextConnectionId = 9;
    plc.calls.clear();
    plc.log.clear();
    proc.selectConnection();
    // The failed start-up registered no poll list: this one does, at the slot just read.
    EXPECT_EQ(plc.calls, (std::vector<std::string>{"open", "attach 9", "registerPoll"}));
    EXPECT_EQ(plc.log[0].address, 266u);  // the PLC mode first
    EXPECT_EQ(plc.log[2].address, 15u);
    EXPECT_EQ(host.labels[control::kPlcState].text, "STOP");
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_EQ(proc.session().connectionId, 9u);
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(host.isEnabled(id)) << id;
    EXPECT_EQ(cfg.inputMode[0], 3u);
    ASSERT_EQ(plc.pollItems().size(), 3u);
    EXPECT_EQ(plc.pollItems()[2].address, 1792u);
    EXPECT_TRUE(host.timerRunning);

    // The ticks show the PLC, not a silent one.
    plc.deliverPoll();
    proc.pollTick();
    EXPECT_EQ(host.labels[control::kConnectionState].text, T(1004));
    EXPECT_TRUE(host.isEnabled(control::kWrite));
}

TEST_F(ConnectionTest, SelectConnectionWhileOnlineKeepsThePollList) {
    standardPlc();
    proc.startupConnect();
    plc.nextConnectionId = 9;
    plc.calls.clear();
    ASSERT_TRUE(proc.selectConnection());
    EXPECT_EQ(plc.calls, (std::vector<std::string>{"open", "attach 9"}));
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_TRUE(host.timerRunning);
}

// Even a read that stops early leaves the status display running once the connection is made.
TEST_F(ConnectionTest, SelectConnectionRestartsTheTimerAfterAShortRead) {
    standardPlc();
    host.runModeAnswers = {RunMode::offline};
    plc.nextConnectionId = 0;
    proc.startupConnect();
    plc.nextConnectionId = 9;
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.count == 128; };
    ASSERT_TRUE(proc.selectConnection());
    EXPECT_EQ(host.statusHistory.back(), T(1027));
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_TRUE(host.timerRunning);
}

TEST_F(ConnectionTest, SelectConnectionModeFailureOpensRunModeDialog) {
    standardPlc();
    proc.startupConnect();
    ASSERT_TRUE(host.timerRunning);
    host.runModeAnswers = {RunMode::offline};
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.address == 266; };
    host.statusHistory.clear();
    proc.selectConnection();
    EXPECT_EQ(host.statusHistory.front(), T(1034));
    EXPECT_EQ(host.runModeDialogs, 1);
    // Off-line now: no tick brings the PLC commands back behind the off-line display.
    EXPECT_EQ(cfg.online, 0u);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_FALSE(host.isEnabled(control::kWrite));
}

TEST_F(ConnectionTest, RefreshRescansSlots) {
    standardPlc();
    proc.startupConnect();
    plc.setSystemByte(358 + 1, 0);
    plc.setSystemByte(358 + 2, 0x4A);
    proc.refreshInfo();
    EXPECT_EQ(host.slotEntries, std::vector<std::string>{" --Base0 Slot2--"});
    EXPECT_EQ(cfg.curSlot, 2);
    EXPECT_EQ(proc.session().curBase, cfg.slotBase[2]);
    EXPECT_TRUE(host.isEnabled(control::kWrite));
    EXPECT_TRUE(host.timerRunning);

    plc.setSystemByte(358 + 2, 0);
    cfg.curSlot = -1;
    proc.refreshInfo();
    EXPECT_EQ(host.statusHistory.back(), T(1045));
    EXPECT_FALSE(host.isEnabled(control::kWrite));
    EXPECT_FALSE(host.isEnabled(control::kRefresh));  // until the next good poll tick
    EXPECT_TRUE(host.timerRunning);
}

TEST_F(ConnectionTest, ReleaseLinkOnlyWithoutCompleteConnection) {
    plc.nextConnectionId = 0;
    host.runModeAnswers = {RunMode::offline};
    proc.startupConnect();
    plc.calls.clear();
    proc.releaseLink();
    EXPECT_EQ(plc.calls, std::vector<std::string>{"release"});

    standardPlc();
    plc.nextConnectionId = 7;
    proc.startupConnect();
    plc.calls.clear();
    proc.releaseLink();
    EXPECT_TRUE(plc.calls.empty());
}

TEST_F(ConnectionTest, CloseConnectionOnlyWhileOnline) {
    proc.closeConnectionCommand();
    EXPECT_TRUE(plc.calls.empty());
    standardPlc();
    proc.startupConnect();
    plc.calls.clear();
    proc.closeConnectionCommand();
    EXPECT_EQ(plc.calls, std::vector<std::string>{"close 7"});
}

}  // namespace
}  // namespace merix::test
