// The program's start-up routine: paths and language, the long-lived dialogs, then the main
// window run modally; the program ends when it closes.
#pragma once

namespace merix {

int runZ4Merix(int argc, char** argv);

}  // namespace merix
