// The steps of this run that changed the record, and the undo and redo over them.
//
// A step is one command that left the record of the current slot (its persistent values and
// the slot's start address) different from what it found: a dialog's commit, a file load,
// "恢复默认", a read from the PLC, a start address typed in. The journal keeps every step of the
// run (the newest kStepLimit), each with the record before and after it, so it can say what the
// step changed; undo puts the record back to the state before the newest applied step, redo to
// the state after the newest undone one, and a new step ends what could be redone (those steps
// stay in the journal, marked undone).
//
// The history of undo belongs to one slot: the window holds one record, and choosing another
// slot reads that slot's image into it. When a step finds another slot than the one before,
// the history starts again: nothing done before can be undone (it was another slot's record)
// and the step itself, which brought the new slot's record in, cannot be undone either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/module_config.h"
#include "ioassign/field_texts.h"

namespace merix::journal {

inline constexpr std::size_t kStepLimit = 200;

// What the user did to make the step.
enum class StepKind : uint8_t { ioDialog, fileLoad, restoreDefaults, plcRead, startAddress };

// The record of one slot (-1: none) as a step finds or leaves it.
struct RecordState {
    PersistentConfig config;
    int slot = -1;
    uint16_t startAddress = 0;  // the slot's start address; 0 while no slot is selected
    bool operator==(const RecordState&) const = default;
};

// The record of the current slot in `config`.
RecordState recordStateOf(const ModuleConfig& config);

struct Step {
    std::string time;  // as the window shows it ("14:05:31")
    StepKind kind = StepKind::ioDialog;
    RecordState before;
    RecordState after;
    bool undone = false;
};

class EditJournal {
  public:
    explicit EditJournal(std::size_t limit = kStepLimit) : limit_(limit == 0 ? 1 : limit) {}

    // The command `kind` found the record `before` and left it `after`. A step when it changed
    // the values or the slot's start address (true); nothing but the change of slot otherwise.
    bool record(StepKind kind, const RecordState& before, const RecordState& after,
                std::string time);

    bool canUndo() const { return !undoable_.empty(); }
    bool canRedo() const { return !redoable_.empty(); }
    // The state to put back into the record, marking the step; none when there is nothing to
    // undo (or redo).
    std::optional<RecordState> undo();
    std::optional<RecordState> redo();

    // Oldest first.
    const std::deque<Step>& steps() const { return steps_; }

  private:
    Step* find(std::size_t id);
    // The newest step of `from` goes to `to`, marked `undone`; none when `from` is empty.
    const Step* move(std::deque<std::size_t>& from, std::deque<std::size_t>& to, bool undone);

    std::size_t limit_;
    std::deque<Step> steps_;
    std::size_t firstId_ = 0;  // the number of steps_.front() in the run
    int slot_ = -1;            // the slot the history belongs to
    // Step numbers, newest last.
    std::deque<std::size_t> undoable_;
    std::deque<std::size_t> redoable_;
};

// The journal as the user reads it: the heading (时间, 槽, 操作, 修改, 撤销), a step's cells (the
// changes cell empty) and the lines of what it changed ("IN:0 计数器预设值 0 → 2468").
std::vector<std::string> journalHeading(const io::FieldTextSource& texts);
std::vector<std::string> journalRow(const Step& step, const io::FieldTextSource& texts);
std::vector<std::string> journalChanges(const Step& step, const io::FieldTextSource& texts);

}  // namespace merix::journal
