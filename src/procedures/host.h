// The window the PLC procedures report to: what to show where, and the questions they ask. The
// main window renders it; merixcfg prints it; tests record it. Controls are named by the main
// window's control ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_fields.h"

namespace merix {

namespace control {
// Buttons.
inline constexpr int kSelectConnection = 1003;
inline constexpr int kRefresh = 1005;
inline constexpr int kConfigureIo = 1006;
inline constexpr int kWrite = 1071;
inline constexpr int kRead = 1072;
// Value fields.
inline constexpr int kSeries = 1021;
inline constexpr int kConnectionName = 1022;
inline constexpr int kStatusLine = 1114;
inline constexpr int kScanTime = 1163;
inline constexpr int kMaxScanTime = 1164;
inline constexpr int kVersion = 1165;
inline constexpr int kCommInfo = 1169;
inline constexpr int kInputFunction0 = 1093;   // 1093..1096: inputs A..D
inline constexpr int kOutputFunction0 = 1097;  // 1097..1100: OUT0..OUT3
// Labels with colours of their own.
inline constexpr int kConnectionState = 1023;
inline constexpr int kModuleMode = 1044;
inline constexpr int kPlcState = 1102;
inline constexpr int kConsistency = 1115;
// Start address edits of slots 0..3 (octal).
inline constexpr int kStartAddress0 = 1103;
inline constexpr int startAddress(int slot) {
    return kStartAddress0 + slot;
}
}  // namespace control

struct Colour {
    enum class Kind : uint8_t { rgb, buttonFace, windowText };
    Kind kind = Kind::rgb;
    uint8_t r = 0, g = 0, b = 0;

    static constexpr Colour rgb(uint8_t r, uint8_t g, uint8_t b) { return {Kind::rgb, r, g, b}; }
    bool operator==(const Colour&) const = default;
};

namespace colour {
inline constexpr Colour kGood = Colour::rgb(0, 255, 0);
inline constexpr Colour kStopped = Colour::rgb(160, 160, 160);
inline constexpr Colour kDiffers = Colour::rgb(255, 55, 55);
inline constexpr Colour kBlack = Colour::rgb(0, 0, 0);
inline constexpr Colour kWhite = Colour::rgb(255, 255, 255);
inline constexpr Colour kButtonFace{Colour::Kind::buttonFace};
inline constexpr Colour kWindowText{Colour::Kind::windowText};
}  // namespace colour

enum class RunMode { offline, reconnect };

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
