// The colours of the window's labels as the procedures and the dialogs' rules name them: fixed
// RGB values or the system's button face and window text, which the window resolves.
#pragma once

#include <cstdint>

namespace merix {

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

}  // namespace merix
