// Helpers shared by the procedures, the consistency check and the function labels.
#include "procedures/procedures.h"

#include <algorithm>
#include <utility>

#include "config/edit_values.h"

namespace merix {

namespace {
constexpr const char* kNoValue = "...";
}

Procedures::Procedures(ModuleConfig& config, PlcAccess& plc, Display& display, Prompts& prompts,
                       Scheduler& scheduler, MessageLookup messages)
    : cfg_(config),
      plc_(plc),
      display_(display),
      prompts_(prompts),
      scheduler_(scheduler),
      messages_(std::move(messages)) {}

// Runs one procedure at a time. A call made while another runs returns false without executing its
// steps, so false means either refused or failed. Steps must therefore use the plain helpers, such
// as startupSteps() or compareWithCopy(), and not the public procedures that come back through
// here.
bool Procedures::exclusive(const std::function<bool()>& steps) {
    if (running_)
        return false;
    // The destructor clears the flag even when a step throws; otherwise every later procedure
    // would be refused. In that case the owed tick and start-up below are not handled.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    bool done = false;
    {
        const Running running(running_);
        // Cleared after running_ is set, so afterwards they tell only what happened during these
        // steps: pollTick() and startupConnect() set the first two when they find a procedure
        // running, startTimer() and stopTimer() the third.
        tickOwed_ = false;
        startupOwed_ = false;
        timerSet_ = false;
        done = steps();
    }
    // A procedure that set the timer has decided about it; one that did not keeps it running.
    if (tickOwed_ && !timerSet_)
        startTimer();
    // running_ is false again by now, so the posted start-up is not turned away by this procedure.
    if (startupOwed_) {
        startupOwed_ = false;
        scheduler_.postStartupConnect();
    }
    return done;
}

void Procedures::startTimer() {
    timerSet_ = true;
    scheduler_.startStatusTimer(kStatusPeriodMs);
}

// Stopping counts as a decision too: a procedure that stops the timer and fails leaves it stopped,
// even if a tick was skipped meanwhile.
void Procedures::stopTimer() {
    timerSet_ = true;
    scheduler_.stopStatusTimer();
}

// The text is also kept in the session, because endEarly() and loseConnection() copy it into
// stopText_ as the reason for stopping.
void Procedures::showStatus(const std::string& text) {
    session_.statusText = text;
    display_.setText(control::kStatusLine, text);
}

void Procedures::showCommInfo(const std::string& text) {
    session_.commInfoText = text;
    display_.setText(control::kCommInfo, text);
}

void Procedures::setButtons(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        display_.setEnabled(id, enabled);
}

void Procedures::enableConnectionButtons() {
    setButtons({control::kWrite, control::kRead, control::kConfigureIo, control::kRefresh}, true);
}

// The caller must have shown its reason with showStatus() first, since stopText_ takes the last
// status text. Off line the timer stays as it is.
void Procedures::endEarly() {
    stopText_ = session_.statusText;
    enableConnectionButtons();
    if (session_.online)
        startTimer();
}

void Procedures::showConnected() {
    display_.setLabel(control::kConnectionState, text(msg::kConnected), colour::kGood);
}

void Procedures::showConnectionError() {
    display_.setLabel(control::kConnectionState, text(msg::kConnectionError), colour::kStopped);
}

void Procedures::showSame() {
    display_.setLabel(control::kConsistency, text(msg::kSame), colour::kGood, colour::kBlack);
}

// The sub-mode matters only in terminal mode. A terminal mode with a sub-mode other than run or
// stop also counts as unknown, and then both the label and plcRunning keep their previous values.
void Procedures::showPlcMode(uint8_t mode, uint8_t subMode) {
    const char* label = nullptr;
    bool running = false;
    if (mode == plc_mode::kRun) {
        label = "RUN", running = true;
    } else if (mode == plc_mode::kTerminal && subMode == plc_mode::kTerminalRun) {
        label = "TERM RUN", running = true;
    } else if (mode == plc_mode::kTerminal && subMode == plc_mode::kTerminalStop) {
        label = "TERM STOP";
    } else if (mode == plc_mode::kStop) {
        label = "STOP";
    } else {
        return;  // a state the display does not know: leave it as it was
    }
    display_.setLabel(control::kPlcState, label, running ? colour::kGood : colour::kStopped);
    session_.plcRunning = running;
}

void Procedures::showModuleStatus(const StatusWords& status) {
    display_.setText(control::kModuleMode, status.running ? "- Run -" : "- Stop -");
    display_.setText(control::kScanTime, std::to_string(status.scanTime) + " us");
    display_.setText(control::kMaxScanTime, std::to_string(status.maxScanTime) + " us");
}

void Procedures::showStartAddresses() {
    const std::optional<PlcFamily> family = plcFamily(cfg_.plcTypeCode);
    for (int slot = 0; slot < 4; ++slot) {
        const bool hasPointer = family && family->hasSlot(slot);
        display_.setText(control::startAddress(slot),
                         hasPointer ? octal_edit::setValue(cfg_.slotBase[slot]) : "---");
    }
}

void Procedures::showStartAddressesUnknown() {
    for (int slot = 0; slot < 4; ++slot)
        display_.setText(control::startAddress(slot), text(msg::kStartAddressNotRead));
}

// At most one edit is enabled; with curSlot at -1 all four are disabled.
void Procedures::enableCurrentSlotEdit() {
    for (int slot = 0; slot < 4; ++slot) {
        display_.setEnabled(control::startAddress(slot), slot == cfg_.curSlot);
    }
}

uint32_t Procedures::transferOne(bool isWrite, uint16_t memoryArea, uint32_t address,
                                 uint16_t count, std::span<uint8_t> data, uint32_t flags) {
    const MemoryBlock block{memoryArea, address, count, data};
    const uint32_t result = plc_.transfer(isWrite, std::span<const MemoryBlock>(&block, 1), flags);
    // A failed transfer counts as a step as well, so the count follows attempts, not successes.
    // Without a step counter nothing is reported.
    if (steps_) {
        ++steps_->done;
        reportSteps();
    }
    return result;
}

// curBase must be assigned before registerPoll(), which reads it for the new list and records it
// as pollBase. Setting the same base again registers nothing.
void Procedures::setCurBase(uint16_t base) {
    session_.curBase = base;
    // The poll list reads the status words at the address it was registered with.
    if (session_.pollRegistered && session_.pollBase != base)
        registerPoll();
}

// The buffer holds 100 bytes, so `words` may have at most 50 entries. Only the bytes filled from
// `words` are sent.
bool Procedures::sendWords(uint32_t address, std::span<const uint16_t> words) {
    std::array<uint8_t, 100>& buffer = session_.sendBuffer;
    buffer.fill(0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Low byte first: 0x1234 becomes 0x34, then 0x12.
        buffer[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    const auto count = static_cast<uint16_t>(words.size());
    return transferOne(true, area::kRegister, address, count,
                       std::span(buffer).first(2 * words.size()), transfer_flag::kNone) == 0;
}

// readBuffer is cleared first, so nothing of an earlier image survives a failed read. Its contents
// count only when this returns true.
bool Procedures::readImage(uint16_t base) {
    session_.readBuffer.fill(0);
    return transferOne(false, area::kRegister, base, kImageWords, session_.readBuffer,
                       transfer_flag::kNone) == 0;
}

void Procedures::snapshotConfig() {
    cfg_.snapshot();
    session_.plcHoldsCopy = true;
    session_.copySlot = cfg_.curSlot;
}

// The copy belongs to one slot: taken with slot 1 selected, it is not known while slot 2 is, and
// becomes known again on return to slot 1 if plcHoldsCopy still holds.
bool Procedures::plcCopyKnown() const {
    return cfg_.transferredCopyTaken && session_.plcHoldsCopy && session_.copySlot == cfg_.curSlot;
}

void Procedures::compareWithCopy() {
    // After a partial write the module holds neither the copy nor, for sure, the record.
    session_.configDiffers = cfg_.differsFromSnapshot() || !session_.plcHoldsCopy;
    // This list can be empty although configDiffers is true: after a partial write the record may
    // equal the copy while the module does not hold it.
    display_.showConfigDifferences(differencesFromCopy());
}

std::vector<FieldDifference> Procedures::differencesFromCopy() const {
    return differences(cfg_.persistent(), cfg_.transferredCopy);
}

bool Procedures::showConsistency() {
    return exclusive([&] {
        compareWithCopy();
        showConsistencyLabel();
        return true;
    });
}

// Shows the result of the last compareWithCopy(), so that has to run first whenever the record or
// plcHoldsCopy has changed.
void Procedures::showConsistencyLabel() {
    if (session_.configDiffers) {
        display_.setLabel(control::kConsistency, text(msg::kDiffers), colour::kDiffers,
                          colour::kWhite);
    } else {
        showSame();
    }
}

void Procedures::showNoComparison(const std::string& shown) {
    // The text colour too: the label may still have the white text of "不同".
    display_.setLabel(control::kConsistency, shown, colour::kButtonFace, colour::kWindowText);
}

// Relies on the eight label controls having consecutive ids from kInputFunction0. An entry without
// a message leaves its label's text unchanged.
void Procedures::updateFunctionLabels() {
    const auto ids = functionLabelMessages(cfg_);
    for (int i = 0; i < 8; ++i) {
        if (ids[i])
            display_.setText(control::kInputFunction0 + i, text(*ids[i]));
    }
}

// The reason is saved in stopText_ before the dialog opens, because choosing off-line work there
// overwrites the status text with "...".
void Procedures::loseConnection(const std::string& status) {
    showStatus(status);
    stopText_ = session_.statusText;
    session_.online = false;
    showConnectionError();
    setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
    showNoComparison(kNoValue);
    showRunModeDialog();
}

// Reconnecting is posted, not called, so the procedure that opened the dialog can end first. Any
// other choice resets the display for off-line work.
void Procedures::showRunModeDialog() {
    if (prompts_.chooseRunMode() == RunMode::reconnect) {
        scheduler_.postStartupConnect();
        return;
    }
    // Selecting a connection stays possible off line; without a server link, selectConnection()
    // runs the whole start-up again.
    setButtons({control::kConfigureIo, control::kSelectConnection}, true);
    setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
    display_.setLabel(control::kPlcState, kNoValue, colour::kButtonFace);
    showNoComparison(kNoValue);
    display_.setLabel(control::kConnectionState, kNoValue, colour::kButtonFace);
    display_.setText(control::kSeries, kNoValue);
    display_.setText(control::kConnectionName, kNoValue);
    showCommInfo(kNoValue);
    showStatus(kNoValue);
    // The session's list and the displayed one are emptied together, as an entry's index in one is
    // its index in the other.
    session_.slotList.clear();
    display_.setSlotList({}, -1);
}

}  // namespace merix
