// The status poll: the list the server keeps up to date, the one-second tick that shows it, and
// the direct read of the PLC mode.
#include "procedures/procedures.h"

namespace merix {

void Procedures::registerPoll() {
    session_.pollMode.fill(0);
    session_.pollSubMode.fill(0);
    session_.pollStatusWords.fill(0);
    const std::array<MemoryBlock, 3> items{{
        {area::kSystem, system_byte::kMode, 1, session_.pollMode},
        {area::kSystem, system_byte::kSubMode, 1, session_.pollSubMode},
        {area::kRegister, session_.curBase, 4, session_.pollStatusWords},
    }};
    plc_.registerPoll(items);  // its result is not used: the ticks show what arrives
    session_.pollRegistered = true;
    session_.pollBase = session_.curBase;
}

bool Procedures::pollTick() {
    if (running_) {
        tickOwed_ = true;  // skipped; the timer restarts when the running procedure ends
        return false;
    }
    return exclusive([&] {
        stopTimer();
        showStatus(text(msg::kIdle));
        const PollStatus poll = plc_.pollStatus();
        const bool answered = poll.info1 == 0;
        // The buffers keep the last data the server delivered: only a poll that answered is
        // shown, never a silent PLC's stale mode.
        if (answered && (poll.flags & 0x02)) {
            showPlcMode(session_.pollMode[0], session_.pollSubMode[0]);
            showModuleStatus(readStatusWords(ModuleImage(session_.pollStatusWords)));
        }
        if (answered) {
            enableConnectionButtons();
            showConnected();
            showCommInfo(text(msg::kCommInfoGood));
            startTimer();
            return true;
        }
        session_.slotList.clear();
        display_.setSlotList({}, -1);
        display_.setLabel(control::kPlcState, text(msg::kNoResponse), colour::kStopped);
        showStatus(text(msg::kCommError));
        showConnectionError();
        setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
        showNoComparison("...");
        showCommInfo(text(msg::kCommInfoError));
        startTimer();
        return false;
    });
}

bool Procedures::readPlcMode() {
    std::array<uint8_t, 1> mode{};
    std::array<uint8_t, 1> subMode{};
    if (transferOne(false, area::kSystem, system_byte::kMode, 1, mode, transfer_flag::kBusy) != 0 ||
        transferOne(false, area::kSystem, system_byte::kSubMode, 1, subMode,
                    transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kModeReadFailed));
        return false;
    }
    showPlcMode(mode[0], subMode[0]);
    return true;
}

}  // namespace merix
