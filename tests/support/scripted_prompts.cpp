/*
 * Plays a scripted user: answers queued in advance replace real dialogs, and departures from the
 * script become GoogleTest failures. The expect functions append to one queue; each prompt
 * function records what it was shown, takes the front entry, checks it and returns its answer.
 * Matching goes by position, so expectations must be queued in the order the prompts will appear.
 * Failures are non-fatal, so the calling procedure runs on with the scripted answer or a fallback.
 * Entries still queued at the end are reported as prompts never shown.
 */
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <utility>

namespace merix::test {

namespace {

// Builds the text for failure messages, such as: name "a.bin", extension "bin", Binary *.bin,
// confirm overwrite.
std::string describeRequest(const FileDialogRequest& r) {
    std::string text = "name \"" + r.initialName + "\", extension \"" + r.defaultExtension + "\"";
    for (const FileFilter& f : r.filters)
        text += ", " + f.label + " " + f.pattern;
    return text + (r.confirmOverwrite ? ", confirm overwrite" : "");
}

}  // namespace

// Reports leftovers even when the test never calls verify() itself.
ScriptedPrompts::~ScriptedPrompts() {
    verify();
}

ScriptedPrompts& ScriptedPrompts::expectBox(std::string text) {
    script_.push_back({.kind = Kind::box, .text = std::move(text)});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::expectQuestion(std::string text, bool answer) {
    script_.push_back({.kind = Kind::question, .text = std::move(text), .yes = answer});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::expectRunMode(RunMode answer) {
    script_.push_back({.kind = Kind::runMode, .runMode = answer});
    return *this;
}

// An answer of nullopt reaches the caller as no path chosen. Without a request, the dialog's
// request is not checked.
ScriptedPrompts& ScriptedPrompts::expectOpenFile(std::optional<std::string> answer,
                                                 std::optional<FileDialogRequest> request) {
    script_.push_back(
        {.kind = Kind::openFile, .path = std::move(answer), .request = std::move(request)});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::expectSaveFile(std::optional<std::string> answer,
                                                 std::optional<FileDialogRequest> request) {
    script_.push_back(
        {.kind = Kind::saveFile, .path = std::move(answer), .request = std::move(request)});
    return *this;
}

// Leaving out the differences accepts whatever the comparison holds, while an empty list demands a
// comparison without differences.
ScriptedPrompts& ScriptedPrompts::expectWriteConfirmation(
    bool confirm, std::optional<std::vector<FieldDifference>> differences) {
    script_.push_back(
        {.kind = Kind::writeConfirmation, .yes = confirm, .differences = std::move(differences)});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::expectPause(int ms) {
    script_.push_back({.kind = Kind::pause, .ms = ms});
    return *this;
}

void ScriptedPrompts::verify() {
    for (const Expected& e : script_)
        ADD_FAILURE() << "scripted prompt never shown: " << describe(e);
    // Emptying the queue keeps a later call, such as the destructor's, from reporting the same
    // entries again.
    script_.clear();
}

std::string ScriptedPrompts::describe(const Expected& e) {
    switch (e.kind) {
        case Kind::box:
            return "box \"" + e.text + "\"";
        case Kind::question:
            return "question \"" + e.text + "\"";
        case Kind::runMode:
            return "run-mode choice";
        case Kind::openFile:
            return "open-file dialog";
        case Kind::saveFile:
            return "save-file dialog";
        case Kind::writeConfirmation:
            return "write confirmation";
        case Kind::pause:
            return "pause of " + std::to_string(e.ms) + " ms";
    }
    return {};
}

void ScriptedPrompts::record(const std::string& entry) {
    // Stored before the hook runs, so onShown already finds the entry in the list.
    shown.push_back(entry);
    if (onShown)
        onShown(entry);
}

std::optional<ScriptedPrompts::Expected> ScriptedPrompts::take(Kind kind,
                                                               const std::string& description) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << description;
        return std::nullopt;
    }
    // The entry is removed before its kind is checked, so a prompt of the wrong kind uses it up.
    // With a box and then a question scripted, a question shown first consumes the box entry and
    // gets the fallback; a second question then matches.
    Expected next = std::move(script_.front());
    script_.pop_front();
    if (next.kind != kind) {
        ADD_FAILURE() << "wrong kind of prompt: the script's next answer is for a "
                      << describe(next) << ", but the procedure showed a " << description;
        return std::nullopt;
    }
    return next;
}

void ScriptedPrompts::messageBox(const std::string& text) {
    record("box " + text);
    const auto next = take(Kind::box, "box \"" + text + "\"");
    if (next && next->text != text)
        ADD_FAILURE() << "box \"" << text << "\" shown where \"" << next->text << "\" was scripted";
}

bool ScriptedPrompts::askYesNo(const std::string& text) {
    record("ask " + text);
    const auto next = take(Kind::question, "question \"" + text + "\"");
    if (!next)
        return false;
    // A wrong text fails the test, yet the scripted answer is still returned, so the procedure
    // stays on the planned path.
    if (next->text != text) {
        ADD_FAILURE() << "question \"" << text << "\" asked where \"" << next->text
                      << "\" was scripted";
    }
    return next->yes;
}

RunMode ScriptedPrompts::chooseRunMode() {
    record("run-mode");
    const auto next = take(Kind::runMode, "run-mode choice");
    // With no usable entry the choice falls back to offline.
    return next ? next->runMode : RunMode::offline;
}

std::optional<std::string> ScriptedPrompts::fileDialog(Kind kind,
                                                       const FileDialogRequest& request) {
    const bool open = kind == Kind::openFile;
    record(open ? "open" : "save");
    const auto next = take(kind, std::string(open ? "open" : "save") + "-file dialog (" +
                                     describeRequest(request) + ")");
    if (!next)
        return std::nullopt;
    if (next->request && *next->request != request) {
        ADD_FAILURE() << (open ? "open" : "save") << "-file dialog with "
                      << describeRequest(request) << " where " << describeRequest(*next->request)
                      << " was scripted";
    }
    return next->path;
}

std::optional<std::string> ScriptedPrompts::openFile(const FileDialogRequest& request) {
    return fileDialog(Kind::openFile, request);
}

std::optional<std::string> ScriptedPrompts::saveFile(const FileDialogRequest& request) {
    return fileDialog(Kind::saveFile, request);
}

bool ScriptedPrompts::confirmWrite(const WriteComparison& comparison) {
    // Only the number of differences is recorded: three give "confirm-write 3".
    record("confirm-write " + std::to_string(comparison.differences.size()));
    const auto next = take(Kind::writeConfirmation, "write confirmation");
    if (!next)
        return false;
    if (next->differences && *next->differences != comparison.differences) {
        std::string shown;
        // Each difference reads name=valueA/valueB.
        for (const FieldDifference& d : comparison.differences)
            shown += " " + d.name + "=" + d.valueA + "/" + d.valueB;
        ADD_FAILURE() << "write confirmation with the differences" << shown
                      << " where others were scripted";
    }
    return next->yes;
}

void ScriptedPrompts::pause(int ms) {
    record("pause " + std::to_string(ms));
    // With anyPause_ set, a pause the script does not expect next is only recorded and leaves the
    // queue alone. If a box is at the front, it stays there for the next prompt; if a pause is at
    // the front, it is consumed and its length checked.
    if (anyPause_ && (script_.empty() || script_.front().kind != Kind::pause))
        return;
    const auto next = take(Kind::pause, "pause of " + std::to_string(ms) + " ms");
    if (next && next->ms != ms)
        ADD_FAILURE() << "pause of " << ms << " ms where " << next->ms << " ms was scripted";
}

}  // namespace merix::test
