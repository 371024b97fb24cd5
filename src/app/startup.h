// The program's start-up routine: paths and language, the long-lived dialogs, then the main
// window run modally; the program ends when it closes.
#pragma once

#include <memory>
#include <string>

#include "app/app_paths.h"
#include "config/module_config.h"
#include "link/server_link.h"
#include "mainwindow/dialog_prompts.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/main_window.h"
#include "mainwindow/run_mode_dialog.h"
#include "procedures/link_plc_access.h"
#include "pulse/dialog_channel_editors.h"

namespace merix {

// Everything that lives for the whole run, in the order it is made: the record, the dialogs that
// keep their state between openings, the prompts, the link, and the main window last.
class Z4MerixProgram {
  public:
    // Works out the paths of the program at `programPath` and points the text service at its
    // language file. Needs the application object.
    explicit Z4MerixProgram(const std::string& programPath);

    const AppPaths& paths() const { return paths_; }
    ModuleConfig& config() { return config_; }
    CModuleConfigDlg& window() { return *window_; }

  private:
    AppPaths paths_;
    ModuleConfig config_;
    CInitialDlg runModeDialog_;
    CFileOperate fileOperations_;
    DialogPrompts prompts_;
    // The pulse profile and PWM dialogs, which the I/O dialog opens for a pulse or PWM pick.
    pulse::DialogChannelEditors channelEditors_;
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
