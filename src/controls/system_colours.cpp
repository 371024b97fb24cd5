/*
 * Reads the application palette's active group at each call, so the colours follow a palette
 * change and do not fade when a window loses the focus.
 */
#include "controls/system_colours.h"

#include <QGuiApplication>
#include <QPalette>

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
