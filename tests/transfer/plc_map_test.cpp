// The client's map of the PLC, and the same map as the simulator keeps it: they are written apart
// on purpose (ferrum stands in for the firmware), so they must agree.
#include "transfer/plc_map.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ferrum/plc_family.h"
#include "ferrum/simulated_plc.h"

namespace merix {
namespace {

TEST(SlotPointers, PerPlcFamily) {
    struct Case {
        uint16_t type;
        std::array<std::optional<uint16_t>, 4> addresses;
    };
    const auto none = std::nullopt;
    // Types 90, 122 and 124 have slots 0 to 2, while 85 and 87 have slots 1 to 3, so one slot
    // number means different things by family. 86 lies between two known types and must still be
    // unknown, which a plain range check would get wrong.
    for (const Case& c : std::vector<Case>{{90, {3896, 3897, 3898, none}},
                                           {122, {3896, 3897, 3898, none}},
                                           {124, {15360, 15361, 15362, none}},
                                           {85, {none, 4017, 4018, 4019}},
                                           {87, {none, 4017, 4018, 4019}},
                                           {0, {none, none, none, none}},
                                           {86, {none, none, none, none}}}) {
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(slotPointerAddress(c.type, slot), c.addresses[slot])
                << "type " << c.type << " slot " << slot;
        }
        // Slot 1 is in every known family of this table, so its address is there exactly when the
        // type is known.
        EXPECT_EQ(plcFamily(c.type).has_value(), c.addresses[1].has_value());
        // Slot numbers next to the ends give no address, even for a known type.
        EXPECT_FALSE(slotPointerAddress(c.type, -1));
        EXPECT_FALSE(slotPointerAddress(c.type, 4));
    }
}

TEST(StartAddress, TwoRangesCheckedByTheirStartOnly) {
    struct Case {
        uint32_t address;
        bool valid;
    };
    // The valid starts are 768 to 3839 and 4096 to 6143, each limit tested from both sides. 3839
    // passes although the very next address is outside the range, because only the start is
    // checked.
    for (const Case& c : std::vector<Case>{{0, false},
                                           {767, false},
                                           {768, true},
                                           {1664, true},
                                           {3839, true},
                                           {3840, false},
                                           {4095, false},
                                           {4096, true},
                                           {6143, true},
                                           {6144, false},
                                           {65535, false}}) {
        EXPECT_EQ(isValidStartAddress(c.address), c.valid) << c.address;
    }
}

TEST(PlcMapAgainstTheSimulator, EveryTypeCodeHasTheSameFamily) {
    // Goes through all values of a byte, so a type that only one of the two maps knows fails here.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::optional<PlcFamily> ours = plcFamily(uint16_t(code));
        const std::optional<ferrum::PlcFamily> theirs = ferrum::familyOf(uint8_t(code));
        // Must stop the test on a difference: past this line both optionals are dereferenced,
        // which needs a value in each.
        ASSERT_EQ(ours.has_value(), theirs.has_value());
        if (!ours)
            continue;
        EXPECT_EQ(PlcFamily::kSlots, ferrum::PlcFamily::kSlots);
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(slot);
            // Pointer and table positions are asked only for a slot that both maps have.
            ASSERT_EQ(ours->hasSlot(slot), theirs->hasSlot(slot));
            if (!ours->hasSlot(slot))
                continue;
            EXPECT_EQ(ours->pointerWordOf(slot), theirs->pointerWordOf(slot));
            EXPECT_EQ(ours->tableByteOf(slot), theirs->tableByteOf(slot));
        }
    }
}

TEST(PlcMapAgainstTheSimulator, AreasSystemBytesAndTheModuleMark) {
    // A number changed on one side alone still compiles, and the client would then look at other
    // bytes than the simulator fills.
    EXPECT_EQ(area::kRegister, ferrum::kAreaR);
    EXPECT_EQ(area::kSystem, ferrum::kAreaSystem);
    EXPECT_EQ(system_byte::kTypeCode, ferrum::kTypeCodeByte);
    EXPECT_EQ(system_byte::kSubMode, ferrum::kSubModeByte);
    EXPECT_EQ(system_byte::kMode, ferrum::kModeByte);
    EXPECT_EQ(system_byte::kSlotTable, ferrum::kSlotTable);
    EXPECT_EQ(system_byte::kSlotTableBytes, ferrum::kSlotTableBytes);
    EXPECT_EQ(system_byte::kCpuInfoRequest, ferrum::kCpuInfoRequest);
    EXPECT_EQ(system_byte::kCpuInfo, ferrum::kCpuInfo);
    EXPECT_EQ(system_byte::kCpuInfoBytes, ferrum::kCpuInfoBytes);
    EXPECT_EQ(kMerixSlotMark, ferrum::kMerixModuleId);
}

TEST(PlcMapAgainstTheSimulator, ModeBytes) {
    // The two terminal modes share a mode byte and are told apart by the sub-mode; run and stop
    // expect 0 there.
    const struct {
        ferrum::PlcMode mode;
        uint8_t modeByte, subMode;
    } cases[] = {
        {ferrum::PlcMode::Run, plc_mode::kRun, 0},
        {ferrum::PlcMode::TermRun, plc_mode::kTerminal, plc_mode::kTerminalRun},
        {ferrum::PlcMode::TermStop, plc_mode::kTerminal, plc_mode::kTerminalStop},
        {ferrum::PlcMode::Stop, plc_mode::kStop, 0},
    };
    // One simulator goes through all the modes in turn, so stop, which follows a terminal mode,
    // must bring the sub-mode back to 0.
    ferrum::SimulatedPlc plc(ferrum::LinkConfig{});
    for (const auto& c : cases) {
        SCOPED_TRACE(ferrum::toString(c.mode));
        plc.setMode(c.mode);
        EXPECT_EQ(plc.systemArea()[system_byte::kMode], c.modeByte);
        EXPECT_EQ(plc.systemArea()[system_byte::kSubMode], c.subMode);
    }
}

}  // namespace
}  // namespace merix
