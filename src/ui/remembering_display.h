// A Display that remembers what it was told to show, control by control, so that a display
// without a window (merixcfg, tests) can answer editText and report the window's state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/display.h"

namespace merix {

class RememberingDisplay : public Display {
  public:
    struct Label {
        std::string text;
        Colour background;
        std::optional<Colour> textColour;
    };

    void setText(int controlId, const std::string& text) override { texts[controlId] = text; }
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour) override {
        Label& label = labels[controlId];
        label.text = text;
        label.background = background;
        if (textColour)
            label.textColour = textColour;
    }
    void setEnabled(int controlId, bool on) override { enabled[controlId] = on; }
    std::string editText(int controlId) override { return text(controlId); }
    void setSlotList(const std::vector<std::string>& entries, int selected) override {
        slotEntries = entries;
        selectedSlotEntry = selected;
    }

    // The text of a field or label, empty when none was shown.
    std::string text(int controlId) const {
        if (auto it = texts.find(controlId); it != texts.end())
            return it->second;
        if (auto it = labels.find(controlId); it != labels.end())
            return it->second.text;
        return {};
    }
    // Enabled unless disabled: the window opens with every button enabled.
    bool isEnabled(int controlId) const {
        auto it = enabled.find(controlId);
        return it == enabled.end() || it->second;
    }

    std::map<int, std::string> texts;
    std::map<int, Label> labels;
    std::map<int, bool> enabled;
    std::vector<std::string> slotEntries;
    int selectedSlotEntry = -1;
};

}  // namespace merix
