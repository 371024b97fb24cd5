// Running the long-lived dialogs (run mode, file operations, pulse profile, PWM) over the window
// that opens them.
#pragma once

#include <QDialog>
#include <QKeyEvent>

namespace merix {

// Runs `dialog` modally on top of `owner` without handing it over: the dialog outlives every
// window it is opened over. One without a parent stays so, with `owner` as the window it stands
// over and is modal to while open; one with a parent goes back to it afterwards. The dialog is
// the active window from the moment it is shown.
int execOver(QDialog& dialog, QWidget* owner);

// Makes, while `dialog` is hidden, what its first showing would make and later ones keep: the
// style's polish, the native window (not mapped), its window image with its memory in place, and
// the fonts, glyphs and pictures of a paint into that image. Nothing the user sees changes.
void prepareFirstShow(QDialog& dialog);

// The keys that would close or confirm a dialog: the dialogs that must not close on them catch
// these.
inline bool isEnterOrEscapeKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
inline bool isEnterOrEscapePress(const QEvent& event) {
    return event.type() == QEvent::KeyPress &&
           isEnterOrEscapeKey(static_cast<const QKeyEvent&>(event).key());
}

// Shift+F10 or the menu key: the keyboard's way to the context menu.
inline bool isContextMenuKey(const QEvent& event) {
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_Menu ||
           (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

// Enter pressed on a focused, enabled push button (or clickable label) presses it, as Space
// does, in the dialogs that otherwise discard Enter: a keyboard user reaches every button with
// Tab. True when the event was that press (and the button was clicked).
bool pressFocusedButtonOnEnter(QObject* watched, const QEvent& event);

}  // namespace merix
