// Writing the record into a slot's module image and reading it back.
#include <string>

#include "controls/edit_values.h"
#include "procedures/procedures.h"

namespace merix {

namespace {

bool isSlot(int32_t slot) {
    return slot >= 0 && slot <= 3;
}

std::string versionText(uint8_t version) {
    return "V " + std::to_string(version);
}

}  // namespace

bool Procedures::writeModule() {
    if (busy())
        return false;  // refused: nothing started
    const TransferOutcome start = transferStart(TransferKind::write);
    const bool ok = exclusive([&] {
        stopTimer();
        showStatus(text(msg::kWriting));
        setButtons({control::kWrite, control::kRead, control::kConfigureIo, control::kRefresh},
                   false);
        if (!isSlot(cfg_.curSlot)) {
            showStatus(text(msg::kNoModule));
            endEarly();
            return false;
        }
        const int slot = cfg_.curSlot;
        const uint16_t base = cfg_.slotBase[slot];
        const bool startAddressChanged = cfg_.slotBaseRead[slot] != base;

        readPlcMode();  // a failure leaves plcRunning as it was and does not stop the write

        if (startAddressChanged) {
            if (session_.plcRunning) {
                const std::string refused = text(msg::kStartAddressInRun);
                prompts_.messageBox(refused);
                showStatus(refused);
                endEarly();
                return false;
            }
            // An unsupported family, or a slot its family keeps no pointer word for: the module
            // would never find the image at the new address, so nothing is written.
            const std::optional<uint16_t> pointer = slotPointerAddress(cfg_.plcTypeCode, slot);
            if (!pointer) {
                showStatus(text(msg::kTypeUnsupported));
                endEarly();
                return false;
            }
            if (!sendWords(*pointer, std::span(&base, 1))) {
                loseConnection(msg::kStartAddressWriteFailed);
                return false;
            }
        }
        cfg_.slotBaseRead = cfg_.slotBase;
        // From here on the module reads its image at `base`.
        setCurBase(base);

        for (const WriteBlock& block : planWriteBlocks(cfg_, session_.plcRunning)) {
            if (!sendWords(session_.curBase + block.offset, block.words.view())) {
                loseConnection(writeFailureMessage(block));
                return false;
            }
        }

        updateFunctionLabels();
        snapshotConfig();

        if (startAddressChanged) {
            if (!readImage(session_.curBase)) {
                showStatus(text(msg::kReadFailed));
                endEarly();
                return false;
            }
            display_.setText(
                control::kVersion,
                versionText(readStatusWords(ModuleImage(session_.readBuffer)).version));
        }

        showSame();
        showStatus(text(msg::kWriteDone));
        prompts_.pause(kResultPauseMs);
        showStatus(text(msg::kIdle));
        enableConnectionButtons();
        startTimer();
        return true;
    });
    reportTransfer(start, ok);
    return ok;
}

bool Procedures::readSlotPointers() {
    session_.readBuffer.fill(0);
    const std::optional<PlcFamily> family = plcFamily(cfg_.plcTypeCode);
    if (!family)
        return false;
    if (transferOne(false, area::kRegister, family->firstPointerWord, PlcFamily::kSlots,
                    std::span(session_.readBuffer).first(2 * PlcFamily::kSlots),
                    transfer_flag::kNone) != 0) {
        showStatus(text(msg::kReadFailed));
        return false;
    }
    const ModuleImage words(session_.readBuffer);
    for (int i = 0; i < PlcFamily::kSlots; ++i)
        cfg_.slotBase[family->firstSlot + i] = words.words[i];
    showStartAddresses();
    cfg_.slotBaseRead = cfg_.slotBase;
    enableCurrentSlotEdit();
    return true;
}

bool Procedures::validateSlotBase(int slot) {
    return exclusive([&] { return validateSlotBaseStep(slot); });
}

bool Procedures::validateSlotBaseStep(int slot) {
    if (!isSlot(slot))
        return true;
    const std::optional<int32_t> value =
        octal_edit::getValue(display_.editText(control::startAddress(slot)));
    if (value && *value >= 0 && isValidStartAddress(static_cast<uint32_t>(*value))) {
        cfg_.slotBase[slot] = static_cast<uint16_t>(*value);
        return true;
    }
    prompts_.messageBox(text(msg::kSlot0AddressInvalid + slot));
    cfg_.slotBase[slot] = kSlotBaseStart[slot];
    display_.setText(control::startAddress(slot), octal_edit::setValue(cfg_.slotBase[slot]));
    return false;
}

bool Procedures::readModule() {
    return exclusive([&] { return readModuleSteps(); });
}

bool Procedures::readModuleSteps() {
    const TransferOutcome start = transferStart(TransferKind::read);
    const bool ok = readModuleImageSteps();
    reportTransfer(start, ok);
    return ok;
}

TransferOutcome Procedures::transferStart(TransferKind kind) {
    stopText_.clear();
    TransferOutcome outcome;
    outcome.kind = kind;
    outcome.before = kind == TransferKind::write ? cfg_.transferredCopy : cfg_.persistent();
    outcome.beforeKnown = kind == TransferKind::read || cfg_.transferredCopyTaken;
    return outcome;
}

void Procedures::reportTransfer(TransferOutcome outcome, bool ok) {
    if (!observer_)
        return;
    outcome.ok = ok;
    if (!ok)
        outcome.failure = stopText_.empty() ? session_.statusText : stopText_;
    outcome.slot = cfg_.curSlot;
    outcome.startAddress = isSlot(cfg_.curSlot) ? cfg_.slotBase[cfg_.curSlot] : 0;
    outcome.plcTypeCode = cfg_.plcTypeCode;
    outcome.after = cfg_.persistent();
    observer_->transferEnded(outcome);
}

bool Procedures::readModuleImageSteps() {
    session_.imageRead = false;
    stopTimer();
    if (!readSlotPointers()) {
        cfg_.slotBase = kSlotBaseFallback;
        for (int slot = 0; slot < 4; ++slot) {
            display_.setText(control::startAddress(slot),
                             octal_edit::setValue(cfg_.slotBase[slot]));
        }
        // Where the modules read their images is not known: the next write of a slot writes
        // its pointer word first (or is refused while the PLC runs).
        cfg_.slotBaseRead = kStartAddressUnknown;
    }
    if (!validateSlotBaseStep(cfg_.curSlot))
        prompts_.messageBox(text(msg::kStartAddressRangeRead));

    showStatus(text(msg::kReading));
    setButtons({control::kWrite, control::kRead, control::kConfigureIo, control::kRefresh}, false);
    if (!isSlot(cfg_.curSlot)) {
        showStatus(text(msg::kNoModule));
        endEarly();
        return false;
    }
    setCurBase(cfg_.slotBase[cfg_.curSlot]);
    if (!readImage(session_.curBase)) {
        showStatus(text(msg::kReadFailed));  // the record stays untouched
        endEarly();
        return false;
    }

    const ModuleImage image(session_.readBuffer);
    const StatusWords status = readStatusWords(image);
    showModuleStatus(status);
    display_.setText(control::kVersion, versionText(status.version));

    const DecodeResult decoded = decodeImageFields(image, cfg_);
    updateFunctionLabels();

    showStatus(text(msg::kReadDone));
    prompts_.pause(kResultPauseMs);
    showStatus(text(msg::kIdle));
    enableConnectionButtons();

    convertDecodedTimes(cfg_, decoded);
    snapshotConfig();
    showSame();
    startTimer();
    session_.imageRead = true;
    return true;
}

std::vector<FieldDifference> verifyWrittenImage(const PersistentConfig& written, bool plcRunning,
                                                const ModuleImage& readBack) {
    ModuleImage expectedImage = readBack;
    for (const WriteBlock& block : planWriteBlocks(written, plcRunning)) {
        expectedImage.put(block.offset, block.words);
    }
    PersistentConfig expected = written;
    decodeImage(expectedImage, expected);
    PersistentConfig read = written;
    decodeImage(readBack, read);
    return differences(expected, read);
}

}  // namespace merix
