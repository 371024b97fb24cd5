/*
 * Gives Qt the program's names and version, and sets the window flags of the main window.
 */
#include "startup/desktop_identity.h"

#include <QGuiApplication>
#include <QWidget>

#include "app/app_paths.h"
#include "resources/version.h"

namespace merix {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void announceDesktopProgram() {
    QCoreApplication::setApplicationName(qs(kDesktopApplicationName));
    QCoreApplication::setOrganizationName(qs(kProfileKeyName));
    QCoreApplication::setApplicationVersion(qs(kProgramVersionText));
    QGuiApplication::setDesktopFileName(qs(kDesktopFileName));
}

void makeTopLevelWindow(QWidget& window) {
    // Replaces the whole flag set, so a hint not listed is off. Qt hides a widget when its flags
    // change, so call this before showing it.
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

}  // namespace merix
