// The program's start-up routine: paths and language, the long-lived dialogs, then the main
// window run modally; the program ends when it closes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTimer>

#include "app/app_paths.h"
#include "app/toolkit_language.h"
#include "config/module_config.h"
#include "link/link_plc_access.h"
#include "link/server_link.h"
#include "mainwindow/dialog_prompts.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/main_window.h"
#include "mainwindow/run_mode_dialog.h"
#include "pulse/dialog_channel_editors.h"

namespace merix {

// A long-lived dialog (or pair of them) made when it is first needed rather than before the
// window, so that the window shows sooner; from then on it is the same object every time, and
// it goes with the program.
template <class Made>
class OnFirstUse {
  public:
    template <class... Args>
    explicit OnFirstUse(Args&... args)
        : make_([&args...](std::optional<Made>& slot) { slot.emplace(args...); }) {}
    Made& get() {
        if (!made_)
            make_(made_);
        return *made_;
    }
    bool made() const { return made_.has_value(); }

  private:
    std::function<void(std::optional<Made>&)> make_;
    std::optional<Made> made_;
};

// The pulse profile and PWM dialogs behind the I/O dialog's picks, made shortly after the I/O
// dialog is first on screen (or at the first pick, whichever comes first).
class ChannelEditorsOnFirstUse : public io::ChannelEditors {
  public:
    ChannelEditorsOnFirstUse(ModuleConfig& config, Prompts& prompts) : editors_(config, prompts) {}
    bool editPulse(int channel, QWidget* owner) override {
        return editors_.get().editPulse(channel, owner);
    }
    bool editPwm(int channel, QWidget* owner) override {
        return editors_.get().editPwm(channel, owner);
    }
    // Made first, then readied for their first openings in a later turn of the event loop, so
    // that a click in between is not held up by both.
    void prepare() override {
        pulse::DialogChannelEditors& editors = editors_.get();
        QTimer::singleShot(0, &editors.pulseDialog(),
                           [&editors] { editors.prepareFirstOpenings(); });
    }
    bool made() const { return editors_.made(); }

  private:
    OnFirstUse<pulse::DialogChannelEditors> editors_;
};

// Everything that lives for the whole run, in the order it is made: the record, the dialogs that
// keep their state between openings (each made at its first opening), the prompts, the link,
// and the main window last.
class Z4MerixProgram {
  public:
    // Works out the paths of the program at `programPath` and points the text service at its
    // language file. Needs the application object.
    explicit Z4MerixProgram(const std::string& programPath);

    const AppPaths& paths() const { return paths_; }
    ModuleConfig& config() { return config_; }
    CModuleConfigDlg& window() { return *window_; }
    // Whether the run-mode dialog and the channel editors were made yet.
    bool runModeDialogMade() const { return runModeDialog_.made(); }
    bool channelEditorsMade() const { return channelEditors_.made(); }

  private:
    AppPaths paths_;
    ModuleConfig config_;
    OnFirstUse<CInitialDlg> runModeDialog_;
    CFileOperate fileOperations_;  // makes its controls at its first opening
    DialogPrompts prompts_;
    // The pulse profile and PWM dialogs, which the I/O dialog opens for a pulse or PWM pick.
    ChannelEditorsOnFirstUse channelEditors_;
    IoAssignDialogOpener ioDialog_;
    // The server's notices (mode and cable changes) reach the window; it needs no handler for
    // them, as the next status tick shows their effect.
    link::NotifyReceiver notices_;
    LinkPlcAccess plc_;
    std::unique_ptr<CModuleConfigDlg> window_;
};

// The application object, the program, the main window run modally; 0 when it has closed.
int runZ4Merix(int argc, char** argv);

}  // namespace merix
