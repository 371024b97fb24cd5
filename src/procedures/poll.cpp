// The status poll: the list the server keeps up to date, the one-second tick that shows it, and
// the direct read of the PLC mode.
#include "procedures/procedures.h"

namespace merix {

void Procedures::registerPoll() {
    session_.pollMode.fill(0);
    session_.pollSubMode.fill(0);
    session_.pollStatusWords.fill(0);
    const std::array<MemoryBlock, 3> items{{
        {area::kSystem, 266, 1, session_.pollMode},
        {area::kSystem, 265, 1, session_.pollSubMode},
        {area::kRegister, session_.curBase, 4, session_.pollStatusWords},
    }};
    plc_.registerPoll(items);  // its result is not used: the ticks show what arrives
    session_.pollRegistered = true;
}

void Procedures::pollTick() {
    host_.stopStatusTimer();
    showStatus(text(msg::kIdle));
    const PollStatus poll = plc_.pollStatus();
    if (poll.flags & 0x02) {
        showPlcMode(session_.pollMode[0], session_.pollSubMode[0]);
        showModuleStatus(readStatusWords(ModuleImage(session_.pollStatusWords)));
    }
    if (poll.info1 == 0) {
        enableConnectionButtons();
        showConnected();
        showCommInfo(text(msg::kCommInfoGood));
        host_.startStatusTimer(kStatusPeriodMs);
        return;
    }
    session_.slotList.clear();
    host_.setSlotList({}, -1);
    host_.setLabel(control::kPlcState, text(msg::kNoResponse), colour::kStopped);
    showStatus(text(msg::kCommError));
    showConnectionError();
    setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
    host_.setLabel(control::kConsistency, "...", colour::kButtonFace);
    showCommInfo(text(msg::kCommInfoError));
    host_.startStatusTimer(kStatusPeriodMs);
}

int Procedures::readPlcMode() {
    std::array<uint8_t, 1> mode{};
    std::array<uint8_t, 1> subMode{};
    if (transferOne(false, area::kSystem, 266, 1, mode, transfer_flag::kBusy) != 0 ||
        transferOne(false, area::kSystem, 265, 1, subMode, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kModeReadFailed));
        return -1;
    }
    showPlcMode(mode[0], subMode[0]);
    return 0;
}

}  // namespace merix
