// What a finished write or read of a slot's module image tells whoever keeps a record of them
// (the history of writes and reads). The procedures only report; they keep no files.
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

class TransferObserver {
  public:
    virtual ~TransferObserver() = default;
    virtual void transferEnded(const TransferOutcome& outcome) = 0;
};

}  // namespace merix
