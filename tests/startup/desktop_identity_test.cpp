// How the desktop knows the program: the names its windows carry match the desktop entry, and
// the main window is a normal top-level window.
#include "startup/desktop_identity.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>

#include "app/text_service.h"
#include "startup/startup.h"
#include "temp_folder.h"

#ifndef MERIX_DESKTOP_ENTRY
#error "MERIX_DESKTOP_ENTRY names the packaged desktop entry"
#endif

namespace merix::test {
namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

TEST(DesktopIdentity, TheApplicationCarriesTheDesktopEntrysNames) {
    announceDesktopProgram();
    QSettings entry(MERIX_DESKTOP_ENTRY, QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    // X11 windows carry the application name as their WM_CLASS class; the desktop groups them
    // under the entry whose StartupWMClass says the same.
    EXPECT_EQ(QCoreApplication::applicationName(), entry.value("StartupWMClass").toString());
    EXPECT_EQ(QCoreApplication::applicationName(), entry.value("Name").toString());
    EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop",
              QString(MERIX_DESKTOP_ENTRY).section('/', -1));
    EXPECT_EQ(QCoreApplication::organizationName(), qs(kProfileKeyName));
}

TEST(DesktopIdentity, TheMainWindowIsANormalTopLevelWindow) {
    TempFolder folder;
    Z4MerixProgram program(folder.path().string() + "/Z4-MERIX");
    const Qt::WindowFlags flags = program.window().windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);  // not a dialog: its own task-bar entry
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint}) {
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
    }
    // The layout is fixed, so there is nothing to maximize.
    EXPECT_EQ(program.window().minimumSize(), program.window().maximumSize());
    setLanguagePath({});
}

}  // namespace
}  // namespace merix::test
