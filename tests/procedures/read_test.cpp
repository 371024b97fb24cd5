// Reading the slot pointer words and a slot's image into the record, and the consistency check.
#include <gtest/gtest.h>

#include "fixture.h"

namespace merix::test {
namespace {

// Adds no set-up of its own, because the PLC type, slot and base differ from test to test. Each
// test connects, fills the words the module would hold, and runs readModule, which reads the
// pointer words first and then the image of the current slot.
class ReadTest : public ProceduresTest {};

TEST_F(ReadTest, Type124PointerWordsSetThreeSlots) {
    connectTo(124, false, 0, 1664);
    // Type 124 has pointer words for slots 0 to 2 only. The odd value 2500 shows that the read
    // leaves slot 3 as it was.
    cfg.slotBase[3] = 2500;
    plc.setWord(15360, 2048);
    plc.setWord(15361, 1024);
    plc.setWord(15362, 4096);
    proc.readModule();

    EXPECT_EQ(cfg.slotBase, (std::array<uint16_t, 4>{2048, 1024, 4096, 2500}));
    EXPECT_EQ(cfg.slotBaseRead, cfg.slotBase);
    // Addresses are shown in octal: 2048 is 4000, 1024 is 2000 and 4096 is 10000.
    EXPECT_EQ(window.text(1103), "4000");
    EXPECT_EQ(window.text(1104), "2000");
    EXPECT_EQ(window.text(1105), "10000");
    EXPECT_EQ(window.text(1106), "---");
    // Only the start address of the current slot may be edited; the others are shown but disabled.
    EXPECT_TRUE(window.isEnabled(1103));
    for (int id : {1104, 1105, 1106})
        EXPECT_FALSE(window.isEnabled(id));
    // An assertion, since the lines below index the log. The three pointer words come in one
    // transfer, and the second one reads 128 words from the address just learned for slot 0, not
    // from the 1664 given on connecting.
    ASSERT_EQ(plc.log.size(), 2u);
    EXPECT_EQ(plc.log[0].count, 3);
    EXPECT_EQ(plc.log[0].flags, 0u);
    EXPECT_EQ(plc.log[1].address, 2048u);
    EXPECT_EQ(plc.log[1].count, 128);
}

TEST_F(ReadTest, FamiliesFromSlot1ShowDashesInSlot0) {
    connectTo(87, false, 1, 1792);
    // For type 87 the three words belong to slots 1 to 3, so slot 0 keeps its 1664 in the record
    // and shows dashes. The 1100 of slot 1 appears as octal 2114.
    plc.setWord(4017, 1100);
    plc.setWord(4018, 1200);
    plc.setWord(4019, 1300);
    proc.readModule();
    EXPECT_EQ(cfg.slotBase, (std::array<uint16_t, 4>{1664, 1100, 1200, 1300}));
    EXPECT_EQ(window.text(1103), "---");
    EXPECT_EQ(window.text(1104), "2114");
    EXPECT_TRUE(window.isEnabled(1104));
}

TEST_F(ReadTest, PointerWordZeroFallsBackToStartValueWithTwoBoxes) {
    connectTo(90, false, 1, 1792);
    plc.setWord(3896, 1664);
    plc.setWord(3897, 0);  // never configured
    // The input mode is word 4 of the image. It is placed relative to 1792, so finding it in the
    // record proves that the image came from the fallback address.
    plc.setWord(1792 + 4, 0x0001);
    // The boxes are expected in this order. They do not end the read: it goes on with the start
    // value 1792, shown as octal 3400.
    prompts.expectBox(T(1030)).expectBox(T(1025));
    proc.readModule();

    EXPECT_EQ(cfg.slotBase[1], 1792);
    EXPECT_EQ(window.text(1104), "3400");
    EXPECT_EQ(plc.log.back().address, 1792u);
    EXPECT_EQ(cfg.inputMode[0], 1u);
}

TEST_F(ReadTest, UnreadablePointerWordsUseDefaultAddresses) {
    // Two ways to end up without addresses: type 90 has pointer words whose read fails, and 0x41
    // is a code of no family.
    for (uint8_t type : {uint8_t{90}, uint8_t{0x41}}) {
        SCOPED_TRACE(int(type));
        // A new PLC drops the log and the failure rule of the round before.
        plc = FakePlc();
        connectTo(type, false, 0, 1664);
        // Matches the three-word pointer read and spares the 128-word image, which must still be
        // read afterwards.
        plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.count == 3; };
        proc.readModule();
        EXPECT_EQ(cfg.slotBase, kSlotBaseFallback);
        EXPECT_EQ(cfg.slotBaseRead, kStartAddressUnknown);
        EXPECT_FALSE(proc.session().pointerWordsKnown);
        // The edits say the addresses are not known instead of showing the fallback as if read.
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(window.text(control::startAddress(slot)), T(msg::kStartAddressNotRead));
        // Slot 0 is now read from 1792, the fallback, and not from the 1664 passed to connectTo.
        // The read then ends with the same status as a normal one.
        EXPECT_EQ(plc.log.back().address, 1792u);
        EXPECT_EQ(window.lastStatus(), T(1002));
    }
}

TEST_F(ReadTest, ImageReadFailureLeavesRecordAndKeepsWindowUsable) {
    connectTo(90, false, 0, 1664);
    plc.setWord(3896, 1664);
    // A marker: a decode that ran in spite of the failed transfer would overwrite it.
    cfg.inputMode[0] = 3;
    // Fails the image alone, so the pointer words have been read by the time the error appears.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.count == 128; };
    proc.readModule();
    EXPECT_EQ(window.statusHistory, (std::vector<std::string>{T(1026), T(1027)}));
    EXPECT_EQ(cfg.inputMode[0], 3u);
    // The copy stands for what the PLC is known to hold, so a failed read must not take a snapshot
    // of the record.
    EXPECT_EQ(cfg.transferredCopy, PersistentConfig::zeroed());
    // The read must give the buttons and the timer back on its failure path too, or the user could
    // not try again.
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(window.isEnabled(id));
    EXPECT_TRUE(window.timerRunning);
    EXPECT_EQ(proc.session().online, true);
}

TEST_F(ReadTest, NoSlotSelectedStops) {
    connectTo(90, false, 0, 1664);
    cfg.curSlot = -1;
    proc.readModule();
    EXPECT_EQ(window.lastStatus(), T(1008));
    // The pointer words are read before the slot is looked at, so the missing slot stops the image
    // read and nothing earlier.
    EXPECT_EQ(plc.log.size(), 1u);  // only the pointer words
    for (int id : {1103, 1104, 1105, 1106})
        EXPECT_FALSE(window.isEnabled(id));
    EXPECT_TRUE(window.isEnabled(control::kWrite));
}

TEST_F(ReadTest, StatusWordsAndDecodedImageShown) {
    connectTo(90, false, 0, 1664);
    plc.setWord(3896, 1664);
    // One word feeds two displays, the module mode and the version: 0x0185 appears as "- Run -"
    // and "V 1".
    plc.setWord(1664, 0x0185);
    plc.setWord(1666, 120);
    plc.setWord(1667, 345);
    plc.setWord(1664 + 4, 0x0002);   // A quadrature
    plc.setWord(1664 + 5, 0x0001);   // OUT0 pulse
    // Two BCD bytes, input A in the low one: 0x10 is read as 10 and 0x05 as 5.
    plc.setWord(1664 + 6, 0x0510);   // filter A 10, B 5
    // Binary 1001: the low bits hold the count mode 1, and bit 3 gives the rate its value 1.
    plc.setWord(1664 + 8, 0x0009);   // countMode 1, rate 4x
    // BCD as well, so the record holds 250 and not 592, which is 0x0250 taken as plain binary.
    plc.setWord(1664 + 11, 0x0250);  // hold time 250
    proc.readModule();

    EXPECT_EQ(window.text(control::kModuleMode), "- Run -");
    EXPECT_EQ(window.text(control::kVersion), "V 1");
    EXPECT_EQ(window.text(control::kScanTime), "120 us");
    EXPECT_EQ(window.text(control::kMaxScanTime), "345 us");
    EXPECT_EQ(cfg.filterTime[0], 10);
    EXPECT_EQ(cfg.filterTime[1], 5);
    EXPECT_EQ(cfg.matchHoldTime[0], 250);
    EXPECT_EQ(cfg.countRate[0], 1);
    EXPECT_EQ(window.text(1093), T(1047));
    // Input 0 is in quadrature, so input 1 gets the label 1001 instead of a function of its own.
    EXPECT_EQ(window.text(1094), T(1001));
    EXPECT_EQ(window.text(1097), T(1051));
    EXPECT_EQ(cfg.transferredCopy, cfg.persistent());
    EXPECT_EQ(window.statusHistory, (std::vector<std::string>{T(1026), T(1028), T(1002)}));
    // The success text stays for 2000 ms before the ready text replaces it; the history alone
    // would not show the pause between them.
    EXPECT_TRUE(window.inOrder({"text 1114 " + T(1028), "pause 2000", "text 1114 " + T(1002)}));
    EXPECT_EQ(window.labels[control::kConsistency].text, T(1006));
    EXPECT_EQ(window.lastEvent(), "timer start");
}

TEST_F(ReadTest, UnassignedOutputsKeepTheirFieldsAndShowSame) {
    connectTo(90, false, 0, 1664);
    plc.setWord(3896, 1664);
    // These fields belong to outputs that have no function in the image. The decode leaves them
    // alone, and the snapshot taken after it includes them, so the record and its copy agree on
    // them.
    cfg.profile[0].maxSpeed = 0x1234;
    cfg.pulseMode[1].runMode = 3;
    cfg.pwmPeriod[0] = 777;
    cfg.segSpeed[1][4] = 0x99;
    proc.readModule();
    EXPECT_EQ(cfg.profile[0].maxSpeed, 0x1234u);
    EXPECT_EQ(cfg.transferredCopy.profile[0].maxSpeed, 0x1234u);
    EXPECT_EQ(cfg.transferredCopy.segSpeed[1][4], 0x99u);
    proc.showConsistency();
    EXPECT_EQ(proc.session().configDiffers, false);
    EXPECT_EQ(window.labels[control::kConsistency].text, T(1006));
}

TEST_F(ReadTest, EditAfterReadDiffersByFieldAndBackIsSame) {
    connectTo(90, false, 0, 1664);
    plc.setWord(3896, 1664);
    plc.setWord(1664 + 4, 0x0001);
    // The preset is kept as the raw word 0x0100, without the BCD conversion the filter times get.
    plc.setWord(1664 + 9, 0x0100);
    proc.readModule();

    cfg.presetValue[0] = 0x0200;
    proc.showConsistency();
    EXPECT_EQ(proc.session().configDiffers, true);
    EXPECT_EQ(window.labels[control::kConsistency].text, T(1005));
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kDiffers);
    EXPECT_EQ(window.labels[control::kConsistency].textColour, colour::kWhite);
    // One edited word gives exactly one difference, named with its field and index, and the window
    // receives the same list that differencesFromCopy returns.
    ASSERT_EQ(window.lastDifferences.size(), 1u);
    EXPECT_EQ(window.lastDifferences[0].name, "presetValue[0]");
    EXPECT_EQ(proc.differencesFromCopy(), window.lastDifferences);

    // Putting the old value back makes the record the same again: the comparison goes by values,
    // not by whether something was edited.
    cfg.presetValue[0] = 0x0100;
    proc.showConsistency();
    EXPECT_EQ(proc.session().configDiffers, false);
    EXPECT_EQ(window.labels[control::kConsistency].text, T(1006));
    EXPECT_TRUE(window.lastDifferences.empty());
}

// The text is octal. The rows mark the edges of two accepted ranges: 1400 to 7377, which is 768 to
// 3839, and 10000 to 13777, which is 4096 to 6143. The values 1377, 7400 and 14000 lie just
// outside.
TEST_F(ReadTest, ValidateSlotBaseTable) {
    const struct {
        std::string text;
        bool valid;
        uint16_t base;
    } cases[] = {
        {"3200", true, 1664},
        {"1400", true, 768},
        {"7377", true, 3839},
        {"10000", true, 4096},
        {"13777", true, 6143},
        {"7400", false, 1920},
        {"1377", false, 1920},
        {"14000", false, 1920},
        {"---", false, 1920},
        {"-3200", false, 1920},
        {"", false, 1920},
        {"40000003200", false, 1920},  // beyond 32 bits, not 3200 after the cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no row expects, so both the accepted and the refused path must write the
        // slot's base.
        cfg.slotBase[2] = 2222;
        window.texts[1105] = c.text;
        if (!c.valid)
            prompts.expectBox(T(1031));
        EXPECT_EQ(proc.validateSlotBase(2), c.valid);
        prompts.verify();
        // A refused text is replaced in the record and in the edit by 1920, octal 3600, so the two
        // never disagree.
        EXPECT_EQ(cfg.slotBase[2], c.valid ? c.base : 1920);
        if (!c.valid) {
            EXPECT_EQ(window.text(1105), "3600");
        }
    }
    // Slot numbers outside 0 to 3 have no edit to check and count as valid, without a box.
    EXPECT_TRUE(proc.validateSlotBase(-1));
    EXPECT_TRUE(proc.validateSlotBase(4));
}

}  // namespace
}  // namespace merix::test
