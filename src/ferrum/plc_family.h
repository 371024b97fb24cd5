// PLC families as the simulated CPU presents them: type code, slot pointer words, slot table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace merix::ferrum {

// What a family fixes about its base: which slots have a pointer word (and where), which byte of
// the slot table describes which slot, and where the slot images start out.
struct PlcFamily {
    uint8_t typeCode = 0;
    char seriesChar = 0;
    uint8_t firstSlot = 0;       // slots firstSlot .. firstSlot+2 have a pointer word
    uint16_t pointerWord = 0;    // pointer word of firstSlot; the next two follow
    uint8_t firstTableByte = 0;  // slot table byte of firstSlot; the next two follow
    std::array<uint16_t, 3> defaultPointers{};  // start values of the three pointer words

    static constexpr int kSlots = 3;
    bool hasSlot(int slot) const { return slot >= firstSlot && slot < firstSlot + kSlots; }
    uint16_t pointerWordOf(int slot) const { return uint16_t(pointerWord + (slot - firstSlot)); }
    int tableByteOf(int slot) const { return firstTableByte + (slot - firstSlot); }
};

// The series a user knows the family by ("PA系列" for 90 and 122, "PB系列" for 124, "RM-5系列"
// for 85, "RM-6系列" for 87); empty for any other code.
const char* seriesName(uint8_t typeCode);

// The family of a supported type code (90, 122, 124, 85, 87); none for any other code.
std::optional<PlcFamily> familyOf(uint8_t typeCode);

}  // namespace merix::ferrum
