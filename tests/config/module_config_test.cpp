/*
 * Pins down which parts of a ModuleConfig its operations touch: the start values, what
 * restoreDefaults() resets or leaves, and what the comparison covers. snapshot() copies the
 * persistent part to transferredCopy, and differsFromSnapshot() later compares against that copy,
 * so slot bases can change without counting as a difference.
 */
#include "config/module_config.h"

#include <gtest/gtest.h>

#include "config_samples.h"

namespace merix {
namespace {

TEST(ModuleConfig, StartValues) {
    const ModuleConfig c;
    for (const PulseProfile& p : c.profile) {
        EXPECT_EQ(p, (PulseProfile{0x40, 0, 0x50000, 0x500, 0x200, 0x50000, 0}));
    }
    EXPECT_EQ(c.pwmPeriod, (std::array<uint16_t, 2>{100, 100}));
    EXPECT_EQ(c.slotBase, (std::array<uint16_t, 4>{1664, 1792, 1920, 2048}));
    EXPECT_EQ(c.curSlot, -1);
    EXPECT_EQ(c.appVersion, (std::array<uint16_t, 4>{}));
    EXPECT_EQ(c.transferredCopy, PersistentConfig::zeroed());
    // The copy starts out zeroed and the start values are not, so a new configuration differs
    // before any transfer.
    EXPECT_TRUE(c.differsFromSnapshot());
}

TEST(ModuleConfig, RestoreDefaultsKeepsRateFilterAndOtherSlots) {
    ModuleConfig c = samples::fullConfiguration();
    c.curSlot = 2;
    c.filterTime[0] = 25;
    c.pulseChanEnabled = {1, 0};
    c.pwmChanEnabled = {0, 1};
    c.plcTypeCode = 124;
    c.slotBaseRead = {1, 2, 3, 4};
    c.snapshot();
    const ModuleConfig before = c;

    c.restoreDefaults();

    PersistentConfig expected;
    expected.countRate = before.countRate;
    expected.filterTime = before.filterTime;
    EXPECT_EQ(c.persistent(), expected);
    EXPECT_EQ(c.filterTime[0], 25);
    // Only the base of curSlot goes back to its start value: slot 2 to 1920, while the other three
    // keep the sample's.
    EXPECT_EQ(c.slotBase, (std::array<uint16_t, 4>{768, 1800, 1920, 4096}));
    EXPECT_EQ(c.pulseChanEnabled, (std::array<uint32_t, 2>{}));
    EXPECT_EQ(c.pwmChanEnabled, (std::array<uint32_t, 2>{}));
    EXPECT_EQ(c.plcTypeCode, 124);
    EXPECT_EQ(c.slotBaseRead, before.slotBaseRead);
    EXPECT_EQ(c.appVersion, before.appVersion);
    EXPECT_EQ(c.curSlot, 2);
    // Resetting is not a transfer, so the copy made by snapshot() above must survive it.
    EXPECT_EQ(c.transferredCopy, before.transferredCopy);

    ModuleConfig noSlot = samples::fullConfiguration();
    noSlot.restoreDefaults();
    EXPECT_EQ(noSlot.slotBase, samples::fullConfiguration().slotBase);
}

TEST(ModuleConfig, SnapshotTracksTheLastTransfer) {
    ModuleConfig c = samples::fullConfiguration();
    c.snapshot();
    EXPECT_FALSE(c.differsFromSnapshot());
    c.slotBase[0] = 1;  // application state is no part of the comparison
    EXPECT_FALSE(c.differsFromSnapshot());
    c.segSpeed[1][7] = 1;
    EXPECT_TRUE(c.differsFromSnapshot());
}

}  // namespace
}  // namespace merix
