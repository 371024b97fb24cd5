// One simulated PLC: R memory, the system area, the operating mode, the MERIX modules in its
// slots, and the faults a user or a test injects. Standard C++ only; the server drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ferrum/link_config.h"
#include "ferrum/merix_module.h"
#include "ferrum/plc_family.h"

namespace merix::ferrum {

enum Area : uint16_t { kAreaR = 17, kAreaSystem = 21 };

inline constexpr size_t kRWords = 16384;      // R0 .. R37777 (octal)
inline constexpr size_t kSystemBytes = 2048;  // system area bytes 0 .. 2047

// System area addresses.
inline constexpr uint32_t kTypeCodeByte = 15;
inline constexpr uint32_t kSubModeByte = 265;
inline constexpr uint32_t kModeByte = 266;
inline constexpr uint32_t kSlotTable = 358;
inline constexpr size_t kSlotTableBytes = 10;
inline constexpr uint32_t kCpuInfoRequest = 1088;
inline constexpr uint32_t kCpuInfo = 1089;
inline constexpr size_t kCpuInfoBytes = 24;
inline constexpr uint8_t kMerixModuleId = 0x4A;

// Result values of a transfer (0 = success); the server sends them as the reply's result and
// as a poll list's info1.
enum TransferResult : uint32_t {
    kOk = 0,
    kUnknownConnection = 1,
    kNoAnswer = 2,  // cable pulled: the PLC does not answer
    kBadArea = 3,
    kBadAddress = 4,      // the range leaves the area
    kBadCount = 5,        // count 0, or count and byte size do not agree
    kWriteProtected = 6,  // a system area byte a client may not write
    kInjectedFault = 7,   // the write that `failWrite` picked
    kStateNotSaved = 8,   // the retentive state could not be saved: the write was not made
};

std::string describeResult(uint32_t result);

// One memory item as the PLC serves it: `data` holds byteSize bytes (written from, or read into).
struct MemoryAccess {
    uint16_t area = 0;
    uint32_t address = 0;
    uint16_t count = 0;
    std::vector<uint8_t> data;
};

class SimulatedPlc {
  public:
    // What one transfer changed, kept so that it can be taken back (a write whose retentive
    // state could not be saved): the R words it overwrote, as they were, and the small rest.
    class Undo {
      private:
        friend class SimulatedPlc;
        struct Words {
            uint32_t first = 0;
            std::vector<uint16_t> words;
        };
        std::vector<Words> r;
        std::vector<uint8_t> system;
        std::vector<MerixModule> modules;
        uint32_t failWriteCountdown = 0;
        uint32_t served = 0;
    };
    // The R words that may have changed since clearRChanges: none when `count` is 0.
    struct Range {
        size_t first = 0;
        size_t count = 0;
    };

    explicit SimulatedPlc(const LinkConfig& config);

    const LinkConfig& config() const { return config_; }
    PlcMode mode() const { return mode_; }
    bool running() const { return mode_ == PlcMode::Run || mode_ == PlcMode::TermRun; }
    // Returns true when the mode changed.
    bool setMode(PlcMode mode);

    // Checks every item first; the list is served whole or not at all. Writes land in memory,
    // reads fill each item's data; the result is one of TransferResult.
    // With `undo`, what the transfer changes is kept there for takeBack.
    uint32_t transfer(std::span<MemoryAccess> items, bool isWrite, Undo* undo = nullptr);
    // Puts back what the transfer kept in `undo` changed.
    void takeBack(Undo& undo);
    // The same checks without touching memory (a poll list at registration).
    uint32_t check(std::span<const MemoryAccess> items) const;

    // The clock the modules' scan time figures follow (tests put in their own).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Faults.
    bool cablePulled() const { return cablePulled_; }
    void setCablePulled(bool pulled) { cablePulled_ = pulled; }
    // The n-th write transfer from now fails with kInjectedFault (n >= 1; 0 cancels).
    void failWrite(uint32_t n) { failWriteCountdown_ = n; }
    uint32_t pendingWriteFault() const { return failWriteCountdown_; }

    // Raw views for the state file, tests and the memory dump.
    std::span<const uint16_t> rMemory() const { return r_; }
    std::span<const uint8_t> systemArea() const { return system_; }
    // Replaces R memory (a loaded state); the modules look at their blocks as at power-up.
    void restoreRMemory(std::span<const uint16_t> words);
    // The R words written since the last clearRChanges (by transfers, modules and restores), so
    // that a save need not compare the whole memory.
    Range rChanges() const;
    void clearRChanges();
    const std::vector<MerixModule>& modules() const { return modules_; }

    // Hex dump of `count` elements of an area from `address`, eight per line; empty on a bad range.
    std::string dump(uint16_t area, uint32_t address, uint32_t count) const;

  private:
    uint32_t checkItem(const MemoryAccess& item) const;
    void writeItem(const MemoryAccess& item);
    void readItem(MemoryAccess& item);
    void writeSystemByte(uint32_t address, uint8_t value);
    void fillCpuInfo();
    void applyMode();
    void refreshModules();
    void followPointers(uint32_t first, uint32_t last);
    // Notes that R words [first, first + count) are about to change.
    void touchR(size_t first, size_t count);
    // The same for a module's block at `base`.
    void touchBlock(uint16_t base);

    LinkConfig config_;
    std::optional<PlcFamily> family_;
    PlcMode mode_;
    std::vector<uint16_t> r_;
    std::vector<uint8_t> system_;
    std::vector<MerixModule> modules_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    bool cablePulled_ = false;
    uint32_t failWriteCountdown_ = 0;
    uint32_t served_ = 0;      // transfers served since power-up (part of the CPU information)
    size_t changedFirst_ = 0;  // rChanges: [changedFirst_, changedEnd_)
    size_t changedEnd_ = 0;
    Undo* undo_ = nullptr;  // the transfer being recorded
};

}  // namespace merix::ferrum
