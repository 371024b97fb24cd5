// Writing the record into a slot's module image and reading it back.
#include <string>

#include "config/edit_values.h"
#include "procedures/procedures.h"

namespace merix {

namespace {

// Must pass before a slot number indexes slotBase or its sister arrays: curSlot can be -1 when the
// list's pick matched no entry.
bool isSlot(int32_t slot) {
    return slot >= 0 && slot <= 3;
}

std::string versionText(uint8_t version) {
    return "V " + std::to_string(version);
}

// readPlcMode reads the mode byte, then the sub-mode byte.
constexpr int kModeReadTrips = 2;

}  // namespace

bool Procedures::writeModule() {
    if (busy())
        return false;  // refused: nothing started
    TransferOutcome start = transferStart(TransferKind::write);
    bool cancelled = false;  // by the user, before anything was sent: no write to remember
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

        // The fallback start addresses are guesses: a pointer word written from them could put
        // this module onto another one's block, and an image written at them could land there.
        if (!session_.pointerWordsKnown) {
            refuseWrite(text(msg::kStartAddressesUnknown));
            return false;
        }

        // Everything the write sends, in order: the pointer word when it changes, the image
        // blocks, and the end code while the PLC runs (decided again just before it is sent).
        std::vector<WriteBlock> blocks = planWriteBlocks(cfg_, true);
        const WriteBlock endCode = blocks.back();
        blocks.pop_back();
        // The round trips after the first mode read: those sends, the second mode read and, at a
        // new start address, the image read back.
        const auto tripsAfterModeRead = [&] {
            return (startAddressChanged ? 2 : 0) + static_cast<int>(blocks.size()) +
                   kModeReadTrips + (session_.plcRunning ? 1 : 0);
        };
        beginSteps(TransferKind::write, kModeReadTrips + tripsAfterModeRead());

        readPlcMode();  // a failure leaves plcRunning as it was and does not stop the write
        planRemainingSteps(tripsAfterModeRead());

        const std::optional<uint16_t> pointer = slotPointerAddress(cfg_.plcTypeCode, slot);
        if (startAddressChanged) {
            if (session_.plcRunning) {
                refuseWrite(text(msg::kStartAddressInRun));
                return false;
            }
            // An unsupported family, or a slot its family keeps no pointer word for: the module
            // would never find the image at the new address, so nothing is written.
            if (!pointer) {
                showStatus(text(msg::kTypeUnsupported));
                endEarly();
                return false;
            }
            if (const std::optional<int> other = overlappingSlot(cfg_, slot, base)) {
                refuseWrite(
                    startAddressOverlapText(messages_, base, *other, cfg_.slotBaseRead[*other]));
                return false;
            }
        }

        // The user sees the changes only once every refusal above is past: a write confirmed is
        // not refused afterwards for a reason known before.
        if (compareBeforeWrite_) {
            switch (checkWrite(slot)) {
                case WriteCheck::confirmed:
                    // What the module held before the write, when it was read just now.
                    start.before = cfg_.transferredCopy;
                    start.beforeKnown = cfg_.transferredCopyTaken;
                    break;
                case WriteCheck::readFailed:
                    endEarly();
                    return false;
                case WriteCheck::cancelled:
                    cancelled = true;
                    showStatus(text(msg::kWriteCancelled));
                    endEarly();
                    return false;
            }
            // The steps count again from the user's answer: a read of the PLC's copy counted its
            // own, and what the write still sends follows.
            beginSteps(TransferKind::write,
                       (startAddressChanged ? kModeReadTrips : 0) + tripsAfterModeRead());
            // The PLC may have been switched to RUN while the user looked at the changes.
            if (startAddressChanged) {
                readPlcMode();
                if (session_.plcRunning) {
                    refuseWrite(text(msg::kStartAddressInRun));
                    return false;
                }
                planRemainingSteps(tripsAfterModeRead());
            }
        }

        WriteProgress progress{0, (startAddressChanged ? 1 : 0) + static_cast<int>(blocks.size()) +
                                      (session_.plcRunning ? 1 : 0)};

        if (startAddressChanged) {
            if (!sendWords(*pointer, std::span(&base, 1))) {
                failWrite(msg::kStartAddressWriteFailed, progress);
                return false;
            }
            ++progress.written;
        }
        // Only this slot's pointer word was written: the others keep what was read from the PLC.
        cfg_.slotBaseRead[slot] = base;
        // From here on the module reads its image at `base`.
        setCurBase(base);

        for (const WriteBlock& block : blocks) {
            if (!sendWords(session_.curBase + block.offset, block.words.view())) {
                failWrite(writeFailureMessage(block), progress);
                return false;
            }
            ++progress.written;
        }

        // The module takes the configuration only from an end code written while the PLC runs:
        // act on the mode the PLC is in now, not the one it was in when the write began (a
        // failed read keeps the mode known last, as at the start).
        const bool wasRunning = session_.plcRunning;
        readPlcMode();
        if (session_.plcRunning != wasRunning)
            progress.total += session_.plcRunning ? 1 : -1;
        planRemainingSteps((session_.plcRunning ? 1 : 0) + (startAddressChanged ? 1 : 0));
        if (session_.plcRunning) {
            if (!sendWords(session_.curBase + endCode.offset, endCode.words.view())) {
                failWrite(writeFailureMessage(endCode), progress);
                return false;
            }
            ++progress.written;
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
    if (!cancelled)
        reportTransfer(start, ok);
    return ok;
}

Procedures::WriteCheck Procedures::checkWrite(int slot) {
    if (!plcCopyKnown()) {
        if (!prompts_.askYesNo(text(msg::kPlcCopyNotRead) + "\r\n" + text(msg::kReadCopyFirst)))
            return WriteCheck::cancelled;
        if (!readPlcCopy(slot))
            return WriteCheck::readFailed;
    }
    const WriteComparison comparison{cfg_.persistent(), cfg_.transferredCopy,
                                     differencesFromCopy()};
    return prompts_.confirmWrite(comparison) ? WriteCheck::confirmed : WriteCheck::cancelled;
}

bool Procedures::readPlcCopy(int slot) {
    // The module reads its image where its pointer word says; a module never configured (0) has
    // none yet, and the image at the address to be written stands for it.
    const uint16_t at =
        cfg_.slotBaseRead[slot] != 0 ? cfg_.slotBaseRead[slot] : cfg_.slotBase[slot];
    // A read of the module image like any other, for the history.
    const TransferOutcome start = transferStart(TransferKind::read);
    beginSteps(TransferKind::read, 1);
    if (!readImage(at)) {
        showStatus(text(msg::kReadFailed));
        reportTransfer(start, false);
        return false;
    }
    // Decoded as a read decodes it into the record: fields the image does not carry for its
    // functions keep the record's values.
    PersistentConfig copy = cfg_.persistent();
    decodeImage(ModuleImage(session_.readBuffer), copy);
    cfg_.transferredCopy = copy;
    cfg_.transferredCopyTaken = true;
    session_.plcHoldsCopy = true;
    session_.copySlot = slot;
    // The consistency label tells the truth from now on, whatever the user answers next.
    compareWithCopy();
    showConsistencyLabel();
    reportTransfer(start, true);
    return true;
}

void Procedures::refuseWrite(const std::string& reason) {
    prompts_.messageBox(reason);
    showStatus(reason);
    endEarly();
}

void Procedures::failWrite(int messageId, const WriteProgress& progress) {
    // A failed block may still be applied when the server wakes, and the blocks before it are in
    // the module: until a complete read or write, the PLC holds no copy the record can equal.
    session_.plcHoldsCopy = false;
    loseConnection(text(messageId) + " " + writtenBlocksText(messages_, progress));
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
    session_.pointerWordsKnown = true;
    enableCurrentSlotEdit();
    return true;
}

bool Procedures::validateSlotBase(int slot) {
    return exclusive([&] { return validateSlotBaseStep(slot); });
}

bool Procedures::validateSlotBaseStep(int slot) {
    if (!isSlot(slot))
        return true;
    const std::string shown = display_.editText(control::startAddress(slot));
    // While the pointer words are unknown the edit says so: nothing typed, nothing to check.
    if (!session_.pointerWordsKnown && shown == text(msg::kStartAddressNotRead))
        return true;
    const std::optional<int32_t> value = octal_edit::getValue(shown);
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
    steps_.reset();
    if (observers_.empty())
        return;
    outcome.ok = ok;
    if (!ok)
        outcome.failure = stopText_.empty() ? session_.statusText : stopText_;
    outcome.slot = cfg_.curSlot;
    outcome.startAddress = isSlot(cfg_.curSlot) ? cfg_.slotBase[cfg_.curSlot] : 0;
    outcome.plcTypeCode = cfg_.plcTypeCode;
    outcome.after = cfg_.persistent();
    for (TransferObserver* observer : observers_)
        observer->transferEnded(outcome);
}

void Procedures::beginSteps(TransferKind kind, int total) {
    steps_ = TransferSteps{kind, 0, total};
    reportSteps();
}

void Procedures::planRemainingSteps(int remaining) {
    if (!steps_ || steps_->total == steps_->done + remaining)
        return;
    steps_->total = steps_->done + remaining;
    reportSteps();
}

void Procedures::reportSteps() {
    for (TransferObserver* observer : observers_)
        observer->transferProgressed(*steps_);
}

bool Procedures::readModuleImageSteps() {
    session_.imageRead = false;
    stopTimer();
    // The pointer words (when the PLC's family has them), then the image.
    beginSteps(TransferKind::read, (plcFamily(cfg_.plcTypeCode) ? 1 : 0) + 1);
    if (!readSlotPointers()) {
        // The image is read at the fallback start address, but where the modules read their
        // images is not known: the edits say so, and no write goes out until the pointer words
        // have been read ("刷新信息").
        cfg_.slotBase = kSlotBaseFallback;
        cfg_.slotBaseRead = kStartAddressUnknown;
        session_.pointerWordsKnown = false;
        showStartAddressesUnknown();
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

// Lays the planned blocks over a copy of the image read back and decodes both images. Words that
// were not written are the same in both, so they add no difference: a written 5 that reads back as
// 7 is reported, an unwritten word is not.
std::vector<FieldDifference> verifyWrittenImage(const PersistentConfig& written, bool plcRunning,
                                                const ModuleImage& readBack) {
    ModuleImage expectedImage = readBack;
    for (const WriteBlock& block : planWriteBlocks(written, plcRunning)) {
        expectedImage.put(block.offset, block.words);
    }
    // Both records start as copies of the written one, so fields that the decoding leaves alone
    // compare equal.
    PersistentConfig expected = written;
    decodeImage(expectedImage, expected);
    PersistentConfig read = written;
    decodeImage(readBack, read);
    return differences(expected, read);
}

}  // namespace merix
