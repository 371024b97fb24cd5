// Writing the record into a slot's module image: block order, the start address, the end code,
// every early exit and the lost-connection path.
#include <gtest/gtest.h>

#include "fixture.h"

namespace merix::test {
namespace {

// The fixture tests connect a fake PLC with connectTo (CPU type, running or not, slot, start
// address), may change the record or install failWhen, then run writeModule and compare the PLC's
// transfer log and memory, the window's history and the record. A start address counts as changed
// when slotBase differs from slotBaseRead, and a successful write of the pointer word brings the
// two together. Boxes and run-mode questions are scripted before the call that raises them. The
// last test needs no connection: it checks the failure messages against the write plan.
constexpr uint16_t kBase = 1664;  // R3200
// These four must be enabled again after a write that ends early but keeps the connection. A lost
// connection is different: it leaves kConfigureIo usable and the other three disabled.
const std::vector<int> kAllButtons{control::kRefresh, control::kConfigureIo, control::kWrite,
                                   control::kRead};

class WriteTest : public ProceduresTest {
  protected:
    // Uses EXPECT rather than ASSERT, so one wrong button does not hide the state of the others,
    // and the failure names the id.
    void expectButtons(const std::vector<int>& ids, bool on) {
        for (int id : ids)
            EXPECT_EQ(window.isEnabled(id), on) << "button " << id;
    }
};

TEST_F(WriteTest, RunningPlcGetsNineBlocksEndCodeLast) {
    connectTo(90, true, 0, kBase);
    proc.writeModule();

    // The two mode reads come first, with the busy indication.
    ASSERT_GE(plc.log.size(), 2u);
    EXPECT_EQ(plc.log[0].address, 266u);
    EXPECT_EQ(plc.log[1].address, 265u);
    EXPECT_EQ(plc.log[0].flags, 1u);
    // Offsets count registers from the start address. The end code at 112 has to follow the data
    // blocks, and a stopped PLC gets the same list without it.
    EXPECT_EQ(writeOffsets(kBase), (std::vector<uint32_t>{4, 5, 6, 7, 8, 12, 16, 20, 112}));
    for (const auto& t : plc.registerWrites()) {
        EXPECT_EQ(t.flags, 0u);
        // count is in 16-bit registers and data in bytes, so a block of 11 registers carries 22
        // bytes.
        EXPECT_EQ(t.data.size(), 2u * t.count);
    }
    EXPECT_EQ(plc.word(kBase + 112), EndCode);
    // Two mode reads plus nine writes. The start address did not change, so there is neither a
    // pointer word nor a read back of the image.
    EXPECT_EQ(plc.log.size(), 11u);

    EXPECT_EQ(window.statusHistory, (std::vector<std::string>{T(1007), T(1024), T(1002)}));
    EXPECT_TRUE(window.inOrder({"label 1115 " + T(1006), "text 1114 " + T(1024), "pause 2000",
                                "text 1114 " + T(1002), "timer start"}));
    EXPECT_EQ(window.labels[control::kConsistency].text, T(1006));
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kGood);
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kBlack);
    // The status timer stops before anything else and restarts as the last event, so no timer tick
    // falls into the middle of the write.
    EXPECT_EQ(window.events.front(), "timer stop");
    EXPECT_EQ(window.lastEvent(), "timer start");
    EXPECT_EQ(window.timerPeriod, 1000);
    expectButtons(kAllButtons, true);
    // The copy is taken over only after a complete write; the tests with a refused or failing
    // write find it still zeroed.
    EXPECT_EQ(cfg.transferredCopy, cfg.persistent());
    EXPECT_EQ(window.text(control::kInputFunction0), T(1001));
}

TEST_F(WriteTest, StoppedPlcGetsNoEndCode) {
    connectTo(90, false, 0, kBase);
    proc.writeModule();
    EXPECT_EQ(writeOffsets(kBase), (std::vector<uint32_t>{4, 5, 6, 7, 8, 12, 16, 20}));
    // The word keeps the fake's initial zero, which shows that the end code was not sent by some
    // other block either.
    EXPECT_EQ(plc.word(kBase + 112), 0);
    EXPECT_EQ(window.labels[control::kPlcState].text, "STOP");
}

TEST_F(WriteTest, PulseChannelWithSegmentsAndPwmChannelInOrder) {
    connectTo(90, false, 0, kBase);
    cfg.outputMode = {1, 0, 4, 0};
    cfg.pulseMode[0].runMode = 2;
    // PWM index 1 belongs to output 2, which mode 4 selects above. Its width and period arrive
    // unconverted at offsets 39 and 40.
    cfg.pwmWidth[1] = 30;
    cfg.pwmPeriod[1] = 200;
    proc.writeModule();

    const auto writes = plc.registerWrites();
    ASSERT_EQ(writes.size(), 12u);
    // Pairs of offset and register count for the blocks that the two output channels add.
    const std::vector<std::pair<uint32_t, uint16_t>> tail{{24, 11}, {36, 1}, {39, 2}, {48, 32}};
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // The first eight writes are the blocks a stopped PLC gets in any case, so the channel
        // blocks begin at index 8: 8 + 4 gives the 12 writes asserted above.
        EXPECT_EQ(writes[8 + i].address - kBase, tail[i].first);
        EXPECT_EQ(writes[8 + i].count, tail[i].second);
    }
    EXPECT_EQ(plc.word(kBase + 39), 30);
    EXPECT_EQ(plc.word(kBase + 40), 200);
    EXPECT_EQ(window.text(control::kOutputFunction0), T(1051));
    EXPECT_EQ(window.text(control::kOutputFunction0 + 2), T(1053));
}

TEST_F(WriteTest, ChangedStartAddressRefusedWhileRunning) {
    connectTo(90, true, 0, kBase);
    // Only the record changes; slotBaseRead still holds 1664. That difference is what the write
    // refuses while the PLC runs.
    cfg.slotBase[0] = 1024;
    const auto before = cfg.slotBaseRead;
    prompts.expectBox(T(1138));
    proc.writeModule();

    EXPECT_EQ(window.lastStatus(), T(1138));
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_EQ(cfg.slotBaseRead, before);
    // A refused write must not pass for a transferred one, so the copy stays zeroed.
    EXPECT_EQ(cfg.transferredCopy, PersistentConfig::zeroed());
    expectButtons(kAllButtons, true);
    EXPECT_TRUE(window.timerRunning);  // on-line: the status display keeps running
}

TEST_F(WriteTest, ChangedStartAddressOnType85WritesPointerWordFirst) {
    connectTo(85, false, 1, 1792);
    // R addresses are octal: R2000 is 2 * 512 = 1024, and R2004 is 1028.
    cfg.slotBase[1] = 1024;     // R2000
    plc.setWord(1024, 0x0300);  // module version 3
    proc.writeModule();

    const auto writes = plc.registerWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].address, 4017u);  // slot 1's pointer word on this family
    EXPECT_EQ(plc.word(4017), 1024);
    // The first data block already goes to the new start address, 1024 + 4. Sent before the
    // pointer word, it would land where the module does not yet read.
    EXPECT_EQ(writes[1].address, 1028u);  // R2004
    // The CPU has accepted the new address, so the next write no longer sees a change.
    EXPECT_EQ(cfg.slotBaseRead, cfg.slotBase);
    // A moved image is read back: the last transfer fetches 128 registers from the new start
    // address, and the version shown comes from that read, 0x0300 giving "V 3".
    const auto& last = plc.log.back();
    EXPECT_FALSE(last.isWrite);
    EXPECT_EQ(last.address, 1024u);
    EXPECT_EQ(last.count, 128);
    EXPECT_EQ(window.text(control::kVersion), "V 3");
    EXPECT_EQ(window.lastStatus(), T(1002));
}

// A changed start address that no pointer word can carry: refused, nothing written, and the
// window stays usable.
TEST_F(WriteTest, ChangedStartAddressWithoutPointerWordRefused) {
    // A pointer word depends on type and slot together: type 85 has none for slot 0 here, yet the
    // test above moves its slot 1.
    const struct {
        uint8_t type;
        int slot;
    } cases[] = {{90, 3}, {122, 3}, {124, 3}, {85, 0}, {87, 0}, {0x41, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " slot " << c.slot);
        // All cases share one fake, so its log is emptied to keep the check for writes to the
        // current case.
        plc.log.clear();
        connectTo(c.type, false, c.slot, kSlotBaseStart[c.slot]);
        cfg.slotBase[c.slot] = 4096;
        const auto before = cfg.slotBaseRead;
        proc.writeModule();
        EXPECT_TRUE(plc.writes().empty());
        // The PLC is stopped in these cases, so the reason shown is 1009, the missing pointer
        // word, and not 1138, the running PLC.
        EXPECT_EQ(window.lastStatus(), T(1009));
        EXPECT_EQ(cfg.slotBaseRead, before);
        expectButtons(kAllButtons, true);
        EXPECT_TRUE(window.timerRunning);
    }
}

// After a read that could not read the pointer words, the default start addresses are not
// where the modules read: the write tells the CPU first, or is refused while the PLC runs.
TEST_F(WriteTest, AfterUnreadablePointerWordsThePointerWordGoesFirst) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "RUN" : "STOP");
        plc = FakePlc();
        connectTo(90, running, 0, kBase);
        // A transfer of three registers is the read of the pointer words; failing it alone lets
        // the rest of the read succeed.
        plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.count == 3; };
        // The read still reports success and continues with the fallback addresses, which is the
        // state the write has to cope with.
        ASSERT_TRUE(proc.readModule());
        // The fault is removed and the log emptied so that the write runs undisturbed and is
        // judged by its own transfers.
        plc.failWhen = nullptr;
        plc.log.clear();
        if (running)
            prompts.expectBox(T(1138));
        EXPECT_EQ(proc.writeModule(), !running);
        const auto writes = plc.registerWrites();
        if (running) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes[0].address, 3896u);
            // The CPU is told the fallback address although the user changed nothing, because the
            // address it really holds is unknown after the failed read.
            EXPECT_EQ(plc.word(3896), kSlotBaseFallback[0]);
            EXPECT_EQ(writes[1].address, kSlotBaseFallback[0] + 4u);
        }
    }
}

// Once the pointer word moved the image, the status poll reads the new block.
TEST_F(WriteTest, AMovedImageMovesThePoll) {
    connectTo(90, false, 1, 1792);
    proc.registerPoll();
    cfg.slotBase[1] = 2000;
    // Drops the registration made just above, so the check below sees only what the write causes.
    plc.calls.clear();
    ASSERT_TRUE(proc.writeModule());
    EXPECT_EQ(plc.calls, std::vector<std::string>{"registerPoll"});
    EXPECT_EQ(plc.pollItems()[2].address, 2000u);
    // Refused, the image stays where it was, and so does the poll.
    cfg.slotBase[1] = 2100;
    // Turns the fake into a running PLC through one of the two mode bytes, so the next address
    // change is refused.
    plc.setSystemByte(266, 1);
    plc.calls.clear();
    prompts.expectBox(T(1138));
    EXPECT_FALSE(proc.writeModule());
    EXPECT_TRUE(plc.calls.empty());
    // The refused 2100 must not leak into the session, or later transfers would use a block the
    // module does not read.
    EXPECT_EQ(proc.session().curBase, 2000);
}

TEST_F(WriteTest, NoSlotSelectedStopsAndKeepsWindowUsable) {
    connectTo(90, true, 0, kBase);
    cfg.curSlot = -1;
    proc.writeModule();
    // The missing slot is noticed before the mode reads, so not a single transfer takes place.
    EXPECT_TRUE(plc.log.empty());
    EXPECT_EQ(window.statusHistory, (std::vector<std::string>{T(1007), T(1008)}));
    expectButtons(kAllButtons, true);
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(WriteTest, EarlyExitWhileOfflineLeavesTimerOff) {
    connectTo(90, true, 0, kBase);
    // Same early exit as in the test above, but without a connection: the exit must restore the
    // timer's state and not simply start it.
    proc.session().online = false;
    cfg.curSlot = -1;
    proc.writeModule();
    EXPECT_FALSE(window.timerRunning);
    expectButtons(kAllButtons, true);
}

// Every block's failure shows its own message, leaves the blocks before it in the PLC and is
// taken as a lost connection.
TEST_F(WriteTest, FailingBlockLosesConnectionWithItsMessage) {
    ModuleConfig full;
    full.outputMode = {1, 0, 4, 0};
    full.pulseMode[0].runMode = 2;
    const auto plan = planWriteBlocks(full, true);
    for (std::size_t failing = 0; failing < plan.size(); ++failing) {
        SCOPED_TRACE(testing::Message() << "block " << failing << " at " << plan[failing].offset);
        plc = FakePlc();
        prompts.expectRunMode(RunMode::offline);
        connectTo(90, true, 0, kBase);
        // Assigns only the persistent part, so the slot and address state that connectTo set up
        // survives.
        static_cast<PersistentConfig&>(cfg) = full;
        cfg.transferredCopy = PersistentConfig::zeroed();
        std::size_t writesSeen = 0;
        // The && keeps reads out of the count. With failing = 2, writes 0 and 1 pass and the third
        // one fails.
        plc.failWhen = [&](const FakePlc::Transfer& t, std::size_t) {
            return t.isWrite && writesSeen++ == failing;
        };
        proc.writeModule();

        // The fake also logs the attempt that fails, hence failing + 1; a larger number would mean
        // the write went on after the failure.
        EXPECT_EQ(plc.registerWrites().size(), failing + 1);
        // Entry 0 is the text shown when the write begins, so the failure message is entry 1.
        EXPECT_EQ(window.statusHistory[1], T(writeFailureMessage(plan[failing])));
        EXPECT_EQ(proc.session().online, false);
        prompts.verify();
        EXPECT_EQ(cfg.transferredCopy, PersistentConfig::zeroed());
        EXPECT_FALSE(window.timerRunning);
        EXPECT_FALSE(window.isEnabled(control::kWrite));
        EXPECT_FALSE(window.isEnabled(control::kRead));
        EXPECT_FALSE(window.isEnabled(control::kRefresh));
    }
}

TEST_F(WriteTest, InputCFailureKeepsFirstSixBlocksAndShowsLostConnection) {
    connectTo(90, true, 0, kBase);
    cfg.inputMode = {1, 0, 1, 0};
    cfg.presetValue = {0x11, 0x22, 0x33, 0x44};
    prompts.expectRunMode(RunMode::offline);
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
        return t.isWrite && t.address == kBase + 16;
    };
    proc.writeModule();

    EXPECT_EQ(writeOffsets(kBase), (std::vector<uint32_t>{4, 5, 6, 7, 8, 12, 16}));
    // The input modes share one register: {1, 0, 1, 0} arrives as 0x0101.
    EXPECT_EQ(plc.word(kBase + 4), 0x0101);
    EXPECT_EQ(plc.word(kBase + 9), 0x11);
    EXPECT_EQ(plc.word(kBase + 17), 0);     // input C never arrived
    EXPECT_EQ(window.lastStatus(), "...");  // the off-line display follows
    EXPECT_EQ(window.statusHistory[1], T(1017));
    EXPECT_TRUE(window.inOrder({"text 1114 " + T(1017), "label 1023 " + T(1003), "disable 1005",
                                "label 1115 ...", "run-mode"}));
    // After "离线模式": 1003 and 1006 usable, the PLC commands not.
    EXPECT_TRUE(window.isEnabled(control::kSelectConnection));
    EXPECT_TRUE(window.isEnabled(control::kConfigureIo));
    EXPECT_FALSE(window.isEnabled(control::kWrite));
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kWindowText);
    EXPECT_TRUE(window.slotEntries.empty());
    EXPECT_EQ(cfg.slotBaseRead, cfg.slotBase);
}

TEST_F(WriteTest, PointerWordFailureIsLostConnection) {
    connectTo(90, false, 1, 1792);
    cfg.slotBase[1] = 2000;
    prompts.expectRunMode(RunMode::offline);
    // Any write would fail, so the single logged write proves that the procedure stops at the
    // pointer word.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.isWrite; };
    proc.writeModule();
    EXPECT_EQ(window.statusHistory[1], T(1010));
    EXPECT_EQ(plc.registerWrites().size(), 1u);
    // The CPU never took 2000, so the old address has to stay on record and the move still counts
    // as pending.
    EXPECT_EQ(cfg.slotBaseRead[1], 1792);
    EXPECT_EQ(proc.session().online, false);
}

TEST_F(WriteTest, ReadAfterWriteFailingKeepsWindowUsable) {
    connectTo(90, false, 1, 1792);
    cfg.slotBase[1] = 2000;
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
        // Only register reads fail. The mode reads use the system area and the blocks are writes,
        // so the fault hits just the read back after the move.
        return !t.isWrite && t.area == area::kRegister;
    };
    proc.writeModule();
    EXPECT_EQ(window.lastStatus(), T(1027));
    EXPECT_EQ(cfg.transferredCopy, cfg.persistent());  // the write itself was complete
    expectButtons(kAllButtons, true);
    EXPECT_TRUE(window.timerRunning);
    EXPECT_EQ(proc.session().online, true);
}

TEST_F(WriteTest, ModeReadFailureDoesNotStopWrite) {
    connectTo(90, true, 0, kBase);
    // Set by hand because the failing mode reads cannot update it; the write then goes by the last
    // known state.
    proc.session().plcRunning = true;
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.area == area::kSystem; };
    proc.writeModule();
    EXPECT_EQ(window.statusHistory[1], T(1034));
    EXPECT_EQ(writeOffsets(kBase).size(), 9u);  // plcRunning kept: end code sent
}

TEST_F(WriteTest, FailedWriteLeavesTimesPlainSoSecondWriteSendsSameWords) {
    connectTo(90, false, 0, kBase);
    cfg.inputMode = {1, 0, 0, 0};
    cfg.countMode[0] = 1;
    cfg.filterTime = {10, 5, 99, 0};
    cfg.matchHoldTime[0] = 250;
    prompts.expectRunMode(RunMode::offline);
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
        // Offset 12 is the sixth block, so the blocks carrying the times have already been sent
        // when the write fails.
        return t.isWrite && t.address == kBase + 12;
    };
    proc.writeModule();
    const auto first = plc.registerWrites();
    // The times go out as decimal digits but stay plain in the record. Converted in place, 10
    // would become 0x10, which is 16, and a second write would send 0x16.
    EXPECT_EQ(cfg.filterTime[0], 10);
    EXPECT_EQ(cfg.matchHoldTime[0], 250);

    plc.failWhen = nullptr;
    plc.log.clear();
    plc.attach(7);
    proc.writeModule();
    const auto second = plc.registerWrites();
    ASSERT_GE(second.size(), first.size() - 1);
    // The last entry of the first log is the failed block, so only the five before it are
    // compared.
    for (std::size_t i = 0; i + 1 < first.size(); ++i)
        EXPECT_EQ(second[i].data, first[i].data);
    // Two filter times share a register, the first in the low byte: 10 and 5 give 0x0510.
    EXPECT_EQ(plc.word(kBase + 6), 0x0510);
    EXPECT_EQ(plc.word(kBase + 11), 0x250);
}

// The procedures choose the text of a failed block by what the block carries.
TEST(WriteFailureMessages, OneForEachBlockInPlanOrder) {
    const struct {
        std::array<uint32_t, 4> outputs;
        std::vector<int> messages;
    } cases[] = {
        {{1, 0, 4, 0},
         {1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1020, 1022, 1023}},
        {{4, 0, 1, 0},
         {1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1020, 1020, 1021, 1022, 1023}},
    };
    for (const auto& c : cases) {
        PersistentConfig cfg;
        cfg.outputMode = c.outputs;
        // Both channels get run mode 2, yet 1022 is expected once per list: only a channel whose
        // output is a pulse output adds blocks.
        cfg.pulseMode[0].runMode = cfg.pulseMode[1].runMode = 2;
        std::vector<int> messages;
        for (const WriteBlock& block : planWriteBlocks(cfg, true))
            messages.push_back(writeFailureMessage(block));
        // Comparing whole lists checks number and order together. Message 1019 appears when output
        // 0 is the pulse output, 1021 when output 2 is.
        EXPECT_EQ(messages, c.messages);
    }
}

}  // namespace
}  // namespace merix::test
