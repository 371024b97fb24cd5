#include "qt_application.h"

#include <QApplication>

namespace merix::test {

QCoreApplication& ensureApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "merix-test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: Qt objects of static lifetime may still need it.
    return *new QApplication(argc, argv);
}

}  // namespace merix::test
