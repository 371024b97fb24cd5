/*
 * Keeps a bounded list of record changes, walks back and forth over it, and turns a step into text
 * for display. Steps carry run-wide numbers, and two stacks hold the numbers that can be undone or
 * redone. Undo and redo pass a number from one stack to the other and return a copy of the stored
 * state, which the caller has to put into the record.
 */
#include "commissioning/edit_journal.h"

#include <utility>

#include "config/edit_values.h"
#include "resources/message_ids.h"

namespace merix::journal {

RecordState recordStateOf(const ModuleConfig& config) {
    // A slot outside 0 to 3 becomes -1, which keeps the slotBase index below in range.
    const int slot = config.curSlot >= 0 && config.curSlot <= 3 ? config.curSlot : -1;
    return {config.persistent(), slot,
            slot >= 0 ? config.slotBase[static_cast<std::size_t>(slot)] : uint16_t{0}};
}

bool EditJournal::record(StepKind kind, const RecordState& before, const RecordState& after,
                         std::string time) {
    // A fresh journal has slot_ -1, so a first step whose after.slot is 0 starts a history and
    // cannot itself be undone. The stacks are cleared even when the command then turns out to have
    // changed nothing.
    const bool anotherSlot = after.slot != slot_;
    if (anotherSlot) {
        slot_ = after.slot;
        undoable_.clear();
        redoable_.clear();
    }
    // A slot's start address is compared only with that slot's.
    if (before.config == after.config &&
        (anotherSlot || before.slot != after.slot || before.startAddress == after.startAddress))
        return false;
    redoable_.clear();  // those steps stay in the journal, undone
    steps_.push_back(Step{std::move(time), kind, before, after, false});
    // With firstId_ 5 and 201 steps after the push, the new number is 205; dropping the oldest
    // makes firstId_ 6, and 205 still finds the same step.
    const std::size_t id = firstId_ + steps_.size() - 1;
    if (!anotherSlot)
        undoable_.push_back(id);
    if (steps_.size() > limit_) {
        // The stack's numbers ascend, so only its front can name the step being dropped; the redo
        // stack is already empty here.
        if (!undoable_.empty() && undoable_.front() == firstId_)
            undoable_.pop_front();
        steps_.pop_front();
        ++firstId_;
    }
    return true;
}

Step* EditJournal::find(std::size_t id) {
    // The first test keeps the unsigned subtraction from wrapping for a number already dropped.
    return id >= firstId_ && id - firstId_ < steps_.size() ? &steps_[id - firstId_] : nullptr;
}

std::optional<RecordState> EditJournal::undo() {
    const Step* step = move(undoable_, redoable_, true);
    return step ? std::optional(step->before) : std::nullopt;
}

std::optional<RecordState> EditJournal::redo() {
    const Step* step = move(redoable_, undoable_, false);
    return step ? std::optional(step->after) : std::nullopt;
}

const Step* EditJournal::move(std::deque<std::size_t>& from, std::deque<std::size_t>& to,
                              bool undone) {
    if (from.empty())
        return nullptr;
    const std::size_t id = from.back();
    from.pop_back();
    to.push_back(id);
    Step* step = find(id);
    // No null test is needed, as record leaves no dropped step's number in either stack.
    step->undone = undone;
    return step;
}

namespace {

int kindMessage(StepKind kind) {
    switch (kind) {
        case StepKind::ioDialog:
            return msg::kStepIoDialog;
        case StepKind::fileLoad:
            return msg::kStepFileLoad;
        case StepKind::restoreDefaults:
            return msg::kStepRestoreDefaults;
        case StepKind::plcRead:
            return msg::kStepPlcRead;
        case StepKind::startAddress:
            return msg::kStepStartAddress;
    }
    return msg::kStepIoDialog;
}

}  // namespace

std::vector<std::string> journalHeading(const io::FieldTextSource& texts) {
    return {texts.message(msg::kHistoryTime), texts.message(msg::kHistorySlot),
            texts.message(msg::kHistoryOperation), texts.message(msg::kJournalChanges),
            texts.message(msg::kJournalUndoneColumn)};
}

std::vector<std::string> journalRow(const Step& step, const io::FieldTextSource& texts) {
    return {step.time, step.after.slot >= 0 ? std::to_string(step.after.slot) : "-",
            texts.message(kindMessage(step.kind)), std::string(),
            step.undone ? texts.message(msg::kJournalUndone) : std::string()};
}

std::vector<std::string> journalChanges(const Step& step, const io::FieldTextSource& texts) {
    const std::string format = texts.message(msg::kChangeLine);
    std::vector<std::string> lines;
    for (const io::ShownDifference& d :
         io::shownDifferences(step.before.config, step.after.config, texts))
        lines.push_back(io::withValues(format, {d.caption, d.valueA, d.valueB}));
    if (step.before.slot == step.after.slot && step.before.startAddress != step.after.startAddress)
        lines.push_back(
            io::withValues(format, {io::withValues(texts.message(msg::kStartAddressCaption),
                                                   {std::to_string(step.after.slot)}),
                                    octal_edit::setValue(step.before.startAddress),
                                    octal_edit::setValue(step.after.startAddress)}));
    return lines;
}

}  // namespace merix::journal
