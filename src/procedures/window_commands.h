// The main window's commands that are not PLC transfers but still hold rules: restoring the
// defaults, the slot switch with its save question, the I/O dialog's round trip and the file
// dialog's load and save with their status texts. Standard C++ only; the window binds its
// buttons to these and renders what they report through Display and Prompts.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/module_config.h"
#include "procedures/procedures.h"
#include "resources/message_ids.h"
#include "ui/display.h"
#include "ui/prompts.h"
#include "ui/scheduler.h"

namespace merix {

// The file dialogs: both of the file operation dialog, and the save before a slot switch.
FileDialogRequest fileOperationsOpenRequest(const MessageLookup& messages);
FileDialogRequest fileOperationsSaveRequest(const MessageLookup& messages);
FileDialogRequest saveBeforeSwitchRequest(const MessageLookup& messages);

// A path chosen in a file dialog (UTF-8) as a path to open.
std::filesystem::path pathFromUtf8(const std::string& utf8);

// The texts shown when a file is refused or fails. They name the file and the reason.
std::string unsupportedExtensionText(const MessageLookup& messages, const std::string& path);
// The file operation dialog's status text for a save refused by its extension.
std::string unsupportedExtensionStatus(const MessageLookup& messages);
std::string fileFailureText(const MessageLookup& messages, const std::string& path,
                            const ConfigFileResult& result);
// The reason alone, from the language file: the kind of failure, and the system's cause when it
// is one the user can act on (no permission, disk full, read-only, missing folder).
std::string fileFailureReason(const MessageLookup& messages, const ConfigFileResult& result);

class WindowCommands {
  public:
    WindowCommands(ModuleConfig& config, Procedures& procedures, Display& display, Prompts& prompts,
                   Scheduler& scheduler, MessageLookup messages);

    // Button "恢复默认": after a Yes, the record's start values, the function labels and the
    // current slot's start address. On-line the consistency label shows the comparison with the
    // transferred copy; off-line it shows "相同".
    void restoreDefaultsCommand();

    // The slot list's pick (its entry text). When the record differs from the PLC the user may
    // save it first; a save that is cancelled, refused or fails stops the switch and puts the
    // list's selection back on the current slot.
    void selectSlot(const std::string& entryText);

    // Button "刷新信息": the slot list again, keeping the selected slot while it is listed;
    // when it is not, the switch to the first slot as a pick makes it (the save question, then
    // the read). A save that is cancelled leaves no slot selected.
    void refreshCommand();

    // The save question's file dialog: the text format for ".txt", the binary format for ".cfg";
    // any other extension is refused with a message and no file is touched. True when saved.
    bool saveConfigAs();

    // Button "配置IO...": `openDialog` runs the I/O dialog modally. On-line the status timer
    // stops meanwhile and the consistency label shows the comparison afterwards.
    void configureIo(const std::function<void()>& openDialog);

    // The file operation dialog's two commands. Each returns the status text the dialog shows
    // next; none when a file could not be read or written (a message box has said why, and the
    // status text keeps its value).
    std::optional<std::string> loadConfigCommand();
    std::optional<std::string> saveConfigCommand();
    // The file operation dialog's comparison with a file: the file chosen in the load's dialog,
    // loaded as the load does it but onto a copy of the record, which itself stays as it is. The
    // copy then differs from the record in what loading that file would change.
    struct FileToCompare {
        std::optional<ModuleConfig> loaded;  // the copy, when the file was read
        std::string path;
        // When nothing was read: the status text, as the load's (none after a message box).
        std::optional<std::string> status;
    };
    FileToCompare fileToCompareCommand();
    // After the file operation dialog closes: function labels, and on-line the start addresses
    // and the consistency with the transferred copy (a loaded file may have changed the record).
    void afterFileOperations();

    // Undo and redo: the current slot's record as a step found or left it (its persistent values
    // and, with a slot selected, the slot's start address), shown as after an edit: the function
    // labels, the start address, and on-line the consistency with the transferred copy.
    void putBackRecord(const PersistentConfig& values, uint16_t startAddress);
    const ModuleConfig& record() const { return cfg_; }

  private:
    std::string text(int id) const { return messages_(id); }
    bool isOnline() const;
    void showConsistencyOffline();
    void showCurrentSlotInList();
    // The save question while the record differs, then the read of `slot`; false when the save
    // was cancelled, refused or failed (nothing read).
    bool switchToSlot(int slot);
    // The open dialog of the file operation dialog, then the chosen file loaded into `into`: a
    // cancel gives the status text `cancelled`, a file that is not a configuration
    // "文件格式出错...", a file that cannot be read a message box and no status text.
    struct ChosenFile {
        bool loaded = false;
        std::string path;
        std::optional<std::string> status;
    };
    ChosenFile loadChosenFile(ModuleConfig& into, int cancelled);

    ModuleConfig& cfg_;
    Procedures& procedures_;
    Display& display_;
    Prompts& prompts_;
    Scheduler& scheduler_;
    MessageLookup messages_;
};

}  // namespace merix
