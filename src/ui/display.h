// What the window shows while the PLC procedures run: texts, labels with colours, enabled states,
// the slot list and the start-address edits, by control id of the main window. The main window
// renders it; merixcfg prints it; tests record it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "resources/ids.h"
#include "ui/colour.h"

namespace merix {

class Display {
  public:
    virtual ~Display() = default;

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

    // The persistent fields in which the record differs from the transferred copy, after every
    // comparison (empty when they are equal).
    virtual void showConfigDifferences(const std::vector<FieldDifference>& differences) {
        (void)differences;
    }
};

}  // namespace merix
