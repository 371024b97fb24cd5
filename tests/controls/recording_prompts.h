// A Prompts double for the control tests: records the message boxes and fails on anything else.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procedures/prompts.h"

namespace merix::test {

// ADD_FAILURE marks the test as failed but does not stop it, so the question and dialog methods
// still return an answer: no, offline, or no file chosen.
class RecordingPrompts : public Prompts {
  public:
    void messageBox(const std::string& text) override { boxes.push_back(text); }
    bool askYesNo(const std::string& text) override {
        ADD_FAILURE() << "unexpected question " << text;
        return false;
    }
    RunMode chooseRunMode() override {
        ADD_FAILURE() << "unexpected run-mode choice";
        return RunMode::offline;
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override {
        ADD_FAILURE() << "unexpected open-file dialog";
        return std::nullopt;
    }
    std::optional<std::string> saveFile(const FileDialogRequest&) override {
        ADD_FAILURE() << "unexpected save-file dialog";
        return std::nullopt;
    }
    void pause(int) override { ADD_FAILURE() << "unexpected pause"; }

    // Empties the list as it returns it, so the next call gives just the boxes shown since this
    // one.
    std::vector<std::string> takeBoxes() { return std::exchange(boxes, {}); }

    // Public, so a test can also look at the boxes without clearing them.
    std::vector<std::string> boxes;
};

}  // namespace merix::test
