// The PLC as the configuration program addresses it: memory areas, the system area bytes it reads
// and writes, the mark of a MERIX slot, and per PLC family the slot pointer words and the slot
// table columns. Named once here; the procedures and the module image codec use these names.
// (The simulator in ferrum keeps tables of its own, as the firmware would; a test compares them.)
#pragma once

#include <cstdint>
#include <optional>

namespace merix {

// PLC memory areas.
namespace area {
inline constexpr uint16_t kRegister = 17;  // R memory, addressed by 16-bit word
inline constexpr uint16_t kSystem = 21;    // the byte-addressed system area ("SPD")
}  // namespace area

// Bytes of the system area.
namespace system_byte {
inline constexpr uint32_t kTypeCode = 15;  // the PLC type code
inline constexpr uint32_t kSubMode = 265;
inline constexpr uint32_t kMode = 266;
// The slot table: one byte per I/O slot position, read as five elements of two bytes.
inline constexpr uint32_t kSlotTable = 358;
inline constexpr uint16_t kSlotTableElements = 5;
inline constexpr uint16_t kSlotTableBytes = 10;
// Written with 1 before the CPU information is read.
inline constexpr uint32_t kCpuInfoRequest = 1088;
inline constexpr uint32_t kCpuInfo = 1089;
inline constexpr uint16_t kCpuInfoBytes = 24;
}  // namespace system_byte

// The slot table byte of a slot that holds a MERIX module.
inline constexpr uint8_t kMerixSlotMark = 0x4A;

// Mode byte (266) and sub-mode byte (265) values.
namespace plc_mode {
inline constexpr uint8_t kRun = 1;
inline constexpr uint8_t kTerminal = 2;  // TERM RUN or TERM STOP, by the sub-mode
inline constexpr uint8_t kStop = 4;
inline constexpr uint8_t kTerminalStop = 0;  // sub-mode
inline constexpr uint8_t kTerminalRun = 3;   // sub-mode
}  // namespace plc_mode

// What a family of PLC type codes fixes about its base. Three consecutive slots from firstSlot
// have a pointer word, the V word that holds the start address of the slot's module image; the
// three pointer words are consecutive R words, and so are the slots' slot table bytes.
struct PlcFamily {
    static constexpr int kSlots = 3;

    int firstSlot = 0;
    uint16_t firstPointerWord = 0;  // R address of firstSlot's pointer word
    int firstTableByte = 0;         // slot table byte of firstSlot

    bool hasSlot(int slot) const { return slot >= firstSlot && slot < firstSlot + kSlots; }
    uint16_t pointerWordOf(int slot) const {
        return static_cast<uint16_t>(firstPointerWord + (slot - firstSlot));
    }
    int tableByteOf(int slot) const { return firstTableByte + (slot - firstSlot); }
};

// The family of a supported type code (90, 122, 124, 85, 87); none for any other code.
std::optional<PlcFamily> plcFamily(uint16_t plcTypeCode);
// The pointer word of `slot`; none when the type is unsupported or the slot has no pointer word.
std::optional<uint16_t> slotPointerAddress(uint16_t plcTypeCode, int slot);

// A slot image may start in 768..3839 (R1400..R7377) or 4096..6143 (R10000..R13777). Only the
// start is checked, not where the image ends.
bool isValidStartAddress(uint32_t address);

}  // namespace merix
