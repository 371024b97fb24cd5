// The one configuration record of a MERIX module, with the application state kept beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace merix {

// Digit-coded words use 0xFFFFFFFF for "no value" (an edit showing "---", unused segments).
inline constexpr uint32_t EmptyValue = 0xFFFFFFFFu;

// The version this build reports as its own file version (appVersion once the window reads it).
inline constexpr std::array<uint16_t, 4> kProgramVersion{1, 0, 0, 6};

// Start addresses of the slot images (R3200, R3400, R3600, R4000).
inline constexpr std::array<uint16_t, 4> kSlotBaseStart{1664, 1792, 1920, 2048};

// Motion profile of one pulse channel; every word digit-coded.
struct PulseProfile {
    uint32_t startSpeed = 0x40;
    uint32_t minSpeed = 0;
    uint32_t maxSpeed = 0x50000;
    uint32_t accTime = 0x500;
    uint32_t decTime = 0x200;
    uint32_t locSpeed = 0x50000;
    uint32_t locPosition = 0;  // sign in bit 31
    bool operator==(const PulseProfile&) const = default;
};

// Mode selections of one pulse channel; each the index of a list in the pulse dialog.
struct PulseModeSet {
    uint16_t runMode = 0;
    uint16_t dataMode = 0;
    uint16_t locMode = 0;
    uint16_t segCount = 0;  // number of segments minus one
    bool operator==(const PulseModeSet&) const = default;
};

// The 90 persistent values, in the order of the text file. Default construction gives the
// start values; zeroed() gives the all-zero state of a never-taken snapshot.
struct PersistentConfig {
    std::array<uint32_t, 4> inputMode{};
    std::array<uint32_t, 4> outputMode{};
    std::array<PulseProfile, 2> profile{};
    std::array<PulseModeSet, 2> pulseMode{};
    std::array<uint16_t, 4> activeEdge{};
    std::array<uint16_t, 2> countRate{};
    std::array<uint16_t, 4> filterTime{};  // plain milliseconds
    std::array<uint16_t, 4> countMode{};
    std::array<uint16_t, 4> matchHoldTime{};  // plain
    std::array<uint32_t, 4> presetValue{};    // digit-coded, sign in bit 31
    std::array<uint8_t, 2> pwmTimeBase{};
    std::array<uint16_t, 2> pwmWidth{};
    std::array<uint16_t, 2> pwmPeriod{100, 100};
    std::array<std::array<uint32_t, 8>, 2> segSpeed{};
    std::array<std::array<uint32_t, 8>, 2> segPosition{};  // bit 31 of [ch][0] = reverse

    bool operator==(const PersistentConfig&) const = default;

    static PersistentConfig zeroed() {
        PersistentConfig z;
        for (PulseProfile& p : z.profile)
            p = PulseProfile{0, 0, 0, 0, 0, 0, 0};
        z.pwmPeriod = {0, 0};
        return z;
    }
};

// The record the program edits: persistent values plus the state the other subsystems share.
struct ModuleConfig : PersistentConfig {
    std::string fileText;  // text built by the text-file writer
    uint16_t plcTypeCode = 0;
    std::array<uint16_t, 4> slotBase = kSlotBaseStart;
    std::array<uint16_t, 4> slotBaseRead{};
    std::array<uint16_t, 4> appVersion{};
    std::array<uint32_t, 2> pulseChanEnabled{};
    int32_t curSlot = -1;
    std::array<uint32_t, 2> pwmChanEnabled{};
    PersistentConfig transferredCopy = PersistentConfig::zeroed();
    // Set by the first snapshot of the run: until then transferredCopy is the all-zero state and
    // holds nothing the PLC ever had.
    bool transferredCopyTaken = false;

    // Main-window flags kept with the record.
    uint32_t online = 0;
    uint32_t plcRunning = 0;
    uint32_t reconnectRequested = 0;
    uint32_t configDiffers = 0;

    PersistentConfig& persistent() { return *this; }
    const PersistentConfig& persistent() const { return *this; }

    // Persistent values back to their start values, except countRate and filterTime; the channel
    // selectors cleared; the current slot's start address back to its start value.
    void restoreDefaults() {
        const auto keptRate = countRate;
        const auto keptFilter = filterTime;
        persistent() = PersistentConfig{};
        countRate = keptRate;
        filterTime = keptFilter;
        pulseChanEnabled = {};
        pwmChanEnabled = {};
        if (curSlot >= 0 && curSlot <= 3)
            slotBase[curSlot] = kSlotBaseStart[curSlot];
    }

    // transferredCopy := the persistent values (after a complete write or read).
    void snapshot() {
        transferredCopy = persistent();
        transferredCopyTaken = true;
    }
    bool differsFromSnapshot() const { return persistent() != transferredCopy; }
};

}  // namespace merix
