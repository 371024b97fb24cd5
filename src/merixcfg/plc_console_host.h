// The window of `merixcfg plc`: prints every status text and message box as the procedures show
// them (UTF-8, one line each), answers questions from the command's options, always works
// off-line after a failed connection (so a command never loops) and has no clock: the status
// timer is only remembered, and nobody waits out a pause.
#pragma once

#include <ostream>
#include <string>

#include "procedures/procedures.h"
#include "ui/prompts.h"
#include "ui/remembering_display.h"
#include "ui/scheduler.h"

namespace merix::cli {

class PlcConsoleHost : public RememberingDisplay, public Prompts, public Scheduler {
  public:
    PlcConsoleHost(std::ostream& out, MessageLookup messages, bool answerYes = false)
        : out_(out), messages_(std::move(messages)), answerYes_(answerYes) {}

    // Display.
    void setText(int controlId, const std::string& text) override;
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour) override;

    // Prompts.
    void messageBox(const std::string& text) override { print(text); }
    bool askYesNo(const std::string& text) override;
    RunMode chooseRunMode() override;
    // No procedure of the command asks for a file: a dialog that nobody answers is cancelled.
    std::optional<std::string> openFile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return {}; }
    // The command never turns on the comparison before a write: it writes what it was given.
    bool confirmWrite(const WriteComparison&) override { return true; }
    void pause(int) override {}  // nobody watches the status line

    // Scheduler.
    void startStatusTimer(int) override { timerRunning = true; }
    void stopStatusTimer() override { timerRunning = false; }
    void postStartupConnect() override {}  // never asked for: the choice is always off-line

    bool timerRunning = false;

  private:
    void print(const std::string& text);

    std::ostream& out_;
    MessageLookup messages_;
    bool answerYes_;
};

}  // namespace merix::cli
