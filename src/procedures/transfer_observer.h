// What a write or read of a slot's module image tells whoever follows it: how far it has got
// (the window's progress bar) and how it ended (the history of writes and reads). The
// procedures only report; they keep no files and draw nothing.
#pragma once

#include <cstdint>
#include <string>

#include "config/module_config.h"

namespace merix {

enum class TransferKind : uint8_t { write, read };

struct TransferOutcome {
    TransferKind kind = TransferKind::write;
    bool ok = false;
    // The status text the procedure stopped with ("写入输入模式失败", "读取失败", ...); empty
    // when it ran to its end.
    std::string failure;
    int slot = -1;
    uint16_t startAddress = 0;
    uint16_t plcTypeCode = 0;
    // A write: the PLC's copy before it (when one was known) and the values it sent. A read: the
    // record before and after it.
    PersistentConfig before;
    PersistentConfig after;
    bool beforeKnown = false;
};

// How far a running write or read has got: the round trips with the PLC it has finished, of
// those it will make. The total can change by one once a mode read has told whether the end
// code goes out (a failed round trip ends the transfer before it reaches the total).
struct TransferSteps {
    TransferKind kind = TransferKind::write;
    int done = 0;
    int total = 0;
    bool operator==(const TransferSteps&) const = default;
};

class TransferObserver {
  public:
    virtual ~TransferObserver() = default;
    // Once before the first round trip (done 0), after each one, and when the total changes.
    virtual void transferProgressed(const TransferSteps& /*steps*/) {}
    virtual void transferEnded(const TransferOutcome& outcome) = 0;
};

}  // namespace merix
