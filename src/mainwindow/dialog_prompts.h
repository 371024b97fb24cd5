// Prompts with real dialogs: every box of the program goes through here. Message and Yes/No
// boxes, the run-mode dialog, Qt's own (non-native) file dialogs, so that tests and automation
// can drive them like any other window, and the pause after a transfer, which keeps painting
// but takes no input.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/prompts.h"

namespace merix {

class CInitialDlg;

// Object names of the file dialogs, for automation.
inline constexpr const char* kOpenFileDialogName = "openFileDialog";
inline constexpr const char* kSaveFileDialogName = "saveFileDialog";
// The file dialogs open in the folder of the last file chosen in one, kept in this file beside
// the user's settings file (key kLastFolderKey); the first time in the user's documents folder.
inline constexpr const char* kFileFoldersFile = "folders.ini";
inline constexpr const char* kLastFolderKey = "FileDialogs/LastFolder";
// The configuration files loaded or saved last, newest first, in the same file; the open dialog
// offers them in a drop-down list below its file type (object name kRecentFilesListName).
inline constexpr const char* kRecentFilesKey = "FileDialogs/RecentFiles";
inline constexpr const char* kRecentFilesListName = "recentFiles";

class DialogPrompts : public QObject, public Prompts {
    Q_OBJECT
  public:
    // `owner` is the window the boxes belong to when no other modal dialog is open; the run-mode
    // dialog is the one object that survives between openings.
    DialogPrompts(QWidget* owner, CInitialDlg& runModeDialog);
    // The same with the run-mode dialog made when it is first asked for.
    DialogPrompts(QWidget* owner, std::function<CInitialDlg&()> runModeDialog);

    void setOwner(QWidget* owner) { owner_ = owner; }

    void messageBox(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    RunMode chooseRunMode() override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    bool confirmWrite(const WriteComparison& comparison) override;
    void pause(int ms) override;
    void rememberFile(const std::string& path) override;

    // True while a pause runs: the window must not close under it.
    bool pausing() const { return pausing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* parentForBox() const;

    QPointer<QWidget> owner_;
    std::function<CInitialDlg&()> runModeDialog_;
    bool pausing_ = false;
};

// A file of the user's own beside the user's settings file (never the program's folder, which a
// package puts under /opt and the user cannot write); empty when no folder is known.
QString userFileBesideSettings(const char* fileName);

// The text of a box as Qt shows it: the messages' "\r\n" line breaks become "\n".
QString boxText(const std::string& utf8);

}  // namespace merix
