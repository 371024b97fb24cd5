// Everything that asks the user and waits for the answer: message and Yes/No boxes, the run-mode
// choice, the open-file and save-file dialogs and the pause after a transfer. The windows show
// real dialogs; merixcfg answers from its options; tests script the answers and fail on a box
// they did not expect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "config/module_config.h"

namespace merix {

enum class RunMode { offline, reconnect };

struct FileFilter {
    std::string label;    // "MERIX FILE (*.cfg)"
    std::string pattern;  // "*.cfg"
    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    std::string initialName;       // no folder; empty for none
    std::string defaultExtension;  // as the dialog is given it ("*.txt", "*.*")
    std::vector<FileFilter> filters;
    bool confirmOverwrite = false;  // save dialogs: ask before replacing a file
    bool operator==(const FileDialogRequest&) const = default;
};

// What a write would change in the module: the record against the copy the PLC holds, and the
// fields in which they differ (valueA the record's, valueB the PLC's), none when they are equal.
struct WriteComparison {
    PersistentConfig record{};
    PersistentConfig plcCopy{};
    std::vector<FieldDifference> differences{};
};

class Prompts {
  public:
    virtual ~Prompts() = default;

    // A box with the text and an OK button.
    virtual void messageBox(const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // The run-mode dialog: off-line work or a new connection attempt.
    virtual RunMode chooseRunMode() = 0;
    // The platform's file dialogs; the chosen path (UTF-8), none when the user cancels.
    virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
    // The changes a write would make, before it sends anything; true when the user confirms.
    virtual bool confirmWrite(const WriteComparison& comparison) = 0;
    // A wait during which the window paints but takes no input.
    virtual void pause(int ms) = 0;
    // A configuration file chosen in a file dialog was loaded or saved: the open dialog offers it
    // among the recent files from now on (and in later runs, where the prompts keep them).
    virtual void rememberFile(const std::string& /*path*/) {}
};

}  // namespace merix
