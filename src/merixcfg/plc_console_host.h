// The host of `merixcfg plc`: prints every status text and message box as the procedures show
// them (UTF-8, one line each), answers questions from the command's options and always works
// off-line after a failed connection, so a command never loops.
#pragma once

#include <ostream>
#include <string>

#include "procedures/procedures.h"
#include "procedures/remembering_host.h"

namespace merix::cli {

class PlcConsoleHost : public RememberingHost {
  public:
    PlcConsoleHost(std::ostream& out, MessageLookup messages, bool answerYes = false)
        : out_(out), messages_(std::move(messages)), answerYes_(answerYes) {}

    void setText(int controlId, const std::string& text) override;
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour) override;
    void messageBox(const std::string& text) override { print(text); }
    bool askYesNo(const std::string& text) override;
    RunMode chooseRunMode() override;
    void postStartupConnect() override {}  // never asked for: the choice is always off-line
    void pause(int) override {}            // nobody watches the status line

  private:
    void print(const std::string& text);

    std::ostream& out_;
    MessageLookup messages_;
    bool answerYes_;
};

}  // namespace merix::cli
