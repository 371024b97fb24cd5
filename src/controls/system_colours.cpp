#include "controls/system_colours.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace merix::ui::system_colour {

QColor buttonFace() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor buttonText() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::ButtonText);
}

QColor window() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor windowText() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
}

}  // namespace merix::ui::system_colour

namespace merix::ui {

namespace {

double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& background, const QColor& preferred) {
    if (contrastRatio(background, preferred) >= kReadableContrast)
        return preferred;
    const QColor black(0, 0, 0), white(255, 255, 255);
    return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}

}  // namespace merix::ui
