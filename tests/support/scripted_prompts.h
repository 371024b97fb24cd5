// Prompts for tests: the test scripts, in order, every box, question, run-mode choice, file
// dialog and pause it expects, with the answers to give. A prompt nobody scripted, a prompt of
// another kind or text than the next one scripted, and a scripted prompt never shown each fail
// the running test (the last when the double goes, or at verify()). GoogleTest only, no Qt, so
// tests of the pure procedures and widget tests use the same double.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompts.h"

namespace merix::test {

class ScriptedPrompts : public Prompts {
  public:
    ScriptedPrompts() = default;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
    ~ScriptedPrompts() override;

    // The next prompts, in the order they must come.
    ScriptedPrompts& expectBox(std::string text);
    ScriptedPrompts& expectQuestion(std::string text, bool answer);
    ScriptedPrompts& expectRunMode(RunMode answer);
    // The chosen path, none for Cancel; `request`, when given, must equal the dialog's.
    ScriptedPrompts& expectOpenFile(std::optional<std::string> answer,
                                    std::optional<FileDialogRequest> request = std::nullopt);
    ScriptedPrompts& expectSaveFile(std::optional<std::string> answer,
                                    std::optional<FileDialogRequest> request = std::nullopt);
    // The comparison before a write, answered with `confirm`; `differences`, when given, must
    // equal the comparison's.
    ScriptedPrompts& expectWriteConfirmation(
        bool confirm, std::optional<std::vector<FieldDifference>> differences = std::nullopt);
    ScriptedPrompts& expectPause(int ms);
    // Pauses are then recorded but not matched against the script.
    void acceptAnyPause() { anyPause_ = true; }

    // Fails for every scripted prompt not shown yet and forgets them.
    void verify();
    bool done() const { return script_.empty(); }

    // Every prompt shown, as "box TEXT", "ask TEXT", "run-mode", "open", "save",
    // "confirm-write N" (N fields differ), "pause MS".
    std::vector<std::string> shown;
    // Called with each entry of `shown` as it is added (a test's own event log).
    std::function<void(const std::string&)> onShown;

    // Prompts.
    void messageBox(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    RunMode chooseRunMode() override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    bool confirmWrite(const WriteComparison& comparison) override;
    void pause(int ms) override;
    void rememberFile(const std::string& path) override { remembered.push_back(path); }
    // The files the commands asked to be offered again, in order (no prompt: never scripted).
    std::vector<std::string> remembered;

  private:
    enum class Kind { box, question, runMode, openFile, saveFile, writeConfirmation, pause };
    struct Expected {
        Kind kind = Kind::box;
        std::string text{};  // box and question text
        bool yes = false;
        RunMode runMode = RunMode::offline;
        std::optional<std::string> path{};
        std::optional<FileDialogRequest> request{};
        std::optional<std::vector<FieldDifference>> differences{};
        int ms = 0;
    };

    static std::string describe(const Expected& e);
    // The next scripted prompt when it is of `kind`; none (after a failure) otherwise.
    std::optional<Expected> take(Kind kind, const std::string& description);
    void record(const std::string& entry);
    std::optional<std::string> fileDialog(Kind kind, const FileDialogRequest& request);

    std::deque<Expected> script_;
    bool anyPause_ = false;
};

}  // namespace merix::test
