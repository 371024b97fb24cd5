// The one Qt application object of a test process.
#pragma once

#include <QCoreApplication>

namespace merix::test {

// Creates the application object on first use and returns it. Local event loops (link replies,
// waits) and widgets need one. It is a QApplication on the offscreen platform unless
// QT_QPA_PLATFORM names another, so a test of windows runs headless; the Qt test main (qt_main.cpp)
// creates it before the first test, benchmarks on first use.
QCoreApplication& ensureApplication();

}  // namespace merix::test
