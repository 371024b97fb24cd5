#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "app/about_box.h"
#include "app/app_paths.h"
#include "app/help.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "mainwindow/dialog_prompts.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/main_window.h"
#include "mainwindow/run_mode_dialog.h"
#include "procedures/link_plc_access.h"
#include "pulse/dialog_channel_editors.h"
#include "resources/version.h"

namespace merix {

namespace {

// The templates' fonts are Windows faces: the CJK face draws them, and every other text too.
void useCjkFont() {
    ui::installFontSubstitutions();
    if (QFontDatabase::families().contains(ui::kCjkFace)) {
        QFont font = QApplication::font();
        font.setFamilies({ui::kCjkFace});
        QApplication::setFont(font);
    }
}

// Qt stacks override cursors, so each call with true needs one with false.
void showBusy(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace

int runZ4Merix(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(
        QString::fromUtf8(kProfileKeyName.data(), qsizetype(kProfileKeyName.size())));
    useCjkFont();

    const AppPaths paths = resolveAppPaths(runningProgramPath());
    setLanguagePath(paths.languagePath);

    // Created before the main window and kept until the end, so that the dialogs keep their
    // state between openings.
    ModuleConfig config;
    CInitialDlg runModeDialog;
    CFileOperate fileOperations;
    DialogPrompts prompts(nullptr, runModeDialog);
    // The pulse profile and PWM dialogs, which the I/O dialog opens for a pulse or PWM pick.
    pulse::DialogChannelEditors channelEditors(config, prompts);
    IoAssignDialogOpener ioDialog(prompts, &channelEditors);
    // The server's notices (mode and cable changes) reach the window; it needs no handler for
    // them, as the next status tick shows their effect.
    link::NotifyReceiver notices;
    LinkPlcAccess plc(quintptr(QApplication::applicationPid()), &notices);
    plc.setLinkSetup([](link::ServerLink& link) { link.SetBusyIndicator(&showBusy); });

    CModuleConfigDlg window(
        {config, plc, prompts, fileOperations, ioDialog,
         [&config](QWidget* owner) { AboutBox(config.appVersion, owner).exec(); },
         [&paths](QWidget*) { openUserGuide(paths.exeFolder); }});
    prompts.setOwner(&window);
    window.exec();
    return 0;
}

}  // namespace merix
