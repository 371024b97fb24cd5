// One QApplication for the whole test program, offscreen unless a platform is set.
#pragma once

#include <QApplication>
#include <memory>

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace merix::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "mainwindow_test";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

}  // namespace merix::test
