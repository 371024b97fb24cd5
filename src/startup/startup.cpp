/*
 * Runs the program from the font set-up to the closing of the main window. runZ4Merix creates the
 * application object first, then Z4MerixProgram, which connects the prompts, editors, PLC access
 * and window.
 */
#include "startup/startup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "app/platform.h"
#include "app/text_service.h"
#include "app/toolkit_language.h"
#include "controls/dialog_builder.h"
#include "resources/message_ids.h"
#include "resources/version.h"
#include "startup/about_box.h"
#include "startup/desktop_identity.h"
#include "startup/help.h"
#include "startup/start_ahead.h"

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

Z4MerixProgram::Z4MerixProgram(const std::string& programPath)
    : paths_(resolveAppPaths(programPath)),
      prompts_(nullptr, [this]() -> CInitialDlg& { return runModeDialog_.get(); }),
      channelEditors_(config_, prompts_),
      ioDialog_(prompts_, &channelEditors_),
      plc_(quintptr(QApplication::applicationPid()), &notices_) {
    // The language path must be set before the first loadMessage, which follows at once.
    setLanguagePath(paths_.languagePath);
    useToolkitLanguage(loadMessage(msg::kInterfaceLocale));
    plc_.setLinkSetup([](link::ServerLink& link) { link.SetBusyIndicator(&showBusy); });
    window_ = std::make_unique<CModuleConfigDlg>(CModuleConfigDlg::Services{
        config_, plc_, prompts_, fileOperations_, ioDialog_,
        [this](QWidget* owner) { AboutBox(config_.appVersion, owner).exec(); },
        [this](QWidget*) { openUserGuide(paths_.exeFolder); }, kProgramVersion});
    // Flags are set before winId() is read below, since changing them later can recreate the
    // native window under another id.
    makeTopLevelWindow(*window_);
    prompts_.setOwner(window_.get());
    // The server's link chooser stays on top of the window that asks.
    plc_.setOwner(quintptr(window_->winId()));
}

int runZ4Merix(int argc, char** argv) {
    FontConfigurationAhead fonts;
    QApplication app(argc, argv);
    fonts.finish();
    drawWindowPicturesAhead();
    announceDesktopProgram();
    useCjkFont();
    // Declared after app, so it is destroyed first and its widgets go while the application object
    // still exists.
    Z4MerixProgram program(runningProgramPath());
    program.window().exec();
    return 0;
}

}  // namespace merix
