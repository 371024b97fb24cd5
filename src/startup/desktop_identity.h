// How the desktop knows the program: its application and desktop-entry names (the window's
// WM_CLASS, which the desktop entry's StartupWMClass matches, and z4-merix.desktop), and a main
// window that is a normal top-level window with its own task-bar entry.
#pragma once

#include <string_view>

class QWidget;

namespace merix {

// The application name, and so the class part of every window's WM_CLASS.
inline constexpr std::string_view kDesktopApplicationName = "Z4-MERIX";
// The desktop entry, without ".desktop".
inline constexpr std::string_view kDesktopFileName = "z4-merix";

// Sets the application's names and version. The profile key ("Y-MERIX Configure Tools") names
// the organisation, as the platform's per-user settings would be filed under it. Needs no
// application object.
void announceDesktopProgram();

// Makes `window` a normal top-level window: title, system menu, minimize and close buttons (it
// has a fixed size, so there is nothing to maximize), a task-bar entry of its own.
void makeTopLevelWindow(QWidget& window);

}  // namespace merix
