/*
 * Maps a CPU type code to its family's constants and display name; both switches must list the
 * same codes, as a missing one yields an empty name or no family.
 */
#include "ferrum/plc_family.h"

namespace merix::ferrum {

const char* seriesName(uint8_t typeCode) {
    switch (typeCode) {
        case 90:
        case 122:
            return "PA系列";
        case 124:
            return "PB系列";
        case 85:
            return "RM-5系列";
        case 87:
            return "RM-6系列";
        default:
            return "";
    }
}

std::optional<PlcFamily> familyOf(uint8_t typeCode) {
    constexpr std::array<uint16_t, 3> kPaPointers{1664, 1792, 1920};  // R3200, R3400, R3600
    constexpr std::array<uint16_t, 3> kRmPointers{1792, 1920, 2048};  // R3400, R3600, R4000
    switch (typeCode) {
        // The series character is the type code read as ASCII: 90 is 'Z'.
        case 90:
            return PlcFamily{90, 'Z', 0, 3896, 0, kPaPointers};
        case 122:
            return PlcFamily{122, 'z', 0, 3896, 0, kPaPointers};
        case 124:
            return PlcFamily{124, '|', 0, 15360, 1, kPaPointers};
        case 85:
            // Slots start at 1 here, so slot 3 has pointer word 4019 and table byte 3.
            return PlcFamily{85, 'U', 1, 4017, 1, kRmPointers};
        case 87:
            return PlcFamily{87, 'W', 1, 4017, 1, kRmPointers};
        default:
            return std::nullopt;
    }
}

}  // namespace merix::ferrum
