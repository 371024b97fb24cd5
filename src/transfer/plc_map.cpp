/*
 * Maps a PLC type code to its slot layout, and from that to the R address of one slot's pointer
 * word.
 */
#include "transfer/plc_map.h"

namespace merix {

std::optional<PlcFamily> plcFamily(uint16_t plcTypeCode) {
    switch (plcTypeCode) {
        case 90:
        case 122:
            return PlcFamily{.firstSlot = 0, .firstPointerWord = 3896, .firstTableByte = 0};
        case 124:
            return PlcFamily{.firstSlot = 0, .firstPointerWord = 15360, .firstTableByte = 1};
        case 85:
        case 87:
            return PlcFamily{.firstSlot = 1, .firstPointerWord = 4017, .firstTableByte = 1};
        default:
            return std::nullopt;
    }
}

std::optional<uint16_t> slotPointerAddress(uint16_t plcTypeCode, int slot) {
    const std::optional<PlcFamily> family = plcFamily(plcTypeCode);
    if (!family || !family->hasSlot(slot))
        return std::nullopt;
    // For type 85, slot 2 gives 4017 + (2 - 1) = 4018; slot 0 was turned away above, since that
    // family starts at slot 1.
    return family->pointerWordOf(slot);
}

bool isValidStartAddress(uint32_t address) {
    return (address >= 768 && address <= 3839) || (address >= 4096 && address <= 6143);
}

}  // namespace merix
