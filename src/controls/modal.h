// Running the long-lived dialogs (run mode, file operations, pulse profile, PWM) over the window
// that opens them.
#pragma once

#include <QDialog>

namespace merix {

// Runs `dialog` modally on top of `owner` without handing it over: the dialog outlives every
// window it is opened over, so it goes back to its own parent afterwards.
int execOver(QDialog& dialog, QWidget* owner);

}  // namespace merix
