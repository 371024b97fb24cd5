// The window the PLC procedures report to: what to show where, and the questions they ask. The
// main window renders it; merixcfg prints it; tests record it. Controls are named by the main
// window's control ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "procedures/display.h"
#include "procedures/prompts.h"
#include "procedures/scheduler.h"

namespace merix {

class Host {
  public:
    virtual ~Host() = default;

    // Text of a value field, a start address edit, the status line or the module mode label
    // (whose colours stay as they are).
    virtual void setText(int controlId, const std::string& text) = 0;
    // Text and background of a label; the text colour only when given.
    virtual void setLabel(int controlId, const std::string& text, Colour background,
                          std::optional<Colour> textColour = std::nullopt) = 0;
    virtual void setEnabled(int controlId, bool enabled) = 0;
    // The current text of a start address edit, as the user left it.
    virtual std::string editText(int controlId) = 0;

    // Replaces the slot list; `selected` is the index of the selected entry, -1 for none.
    // Selecting here must not run the slot list's selection handler.
    virtual void setSlotList(const std::vector<std::string>& entries, int selected) = 0;

    virtual void messageBox(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& text) = 0;
    // The run-mode dialog: off-line work or a new connection attempt.
    virtual RunMode chooseRunMode() = 0;
    // Runs the whole start-up sequence again once the current command has returned.
    virtual void postStartupConnect() = 0;

    virtual void startStatusTimer(int periodMs) = 0;
    virtual void stopStatusTimer() = 0;
    // A wait during which the window does not respond.
    virtual void pause(int ms) = 0;

    // The persistent fields in which the record differs from the transferred copy, after every
    // comparison (empty when they are equal).
    virtual void showConfigDifferences(const std::vector<FieldDifference>& differences) {
        (void)differences;
    }
};

}  // namespace merix
