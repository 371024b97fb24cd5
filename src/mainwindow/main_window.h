// The main window (template 102): the Display and Scheduler of the PLC procedures. It binds its
// controls to Procedures and WindowCommands and renders what they report; it holds no rule of
// its own. Everything that asks the user goes through the Prompts it is given.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commissioning/edit_journal.h"
#include "commissioning/history_recorder.h"
#include "config/module_config.h"
#include "ioassign/field_texts.h"
#include "mainwindow/transfer_progress.h"
#include "procedures/plc_access.h"
#include "procedures/procedures.h"
#include "procedures/window_commands.h"
#include "ui/display.h"
#include "ui/prompts.h"
#include "ui/scheduler.h"

namespace merix {

namespace ui {
class ListBox;
}

class CFileOperate;
class IoDialogOpener;

// Object names for automation and tests.
inline constexpr const char* kMainWindowName = "CModuleConfigDlg";
inline constexpr const char* kDifferencesDialogName = "configDifferencesDialog";
// The list of the user's writes and reads (context menu).
inline constexpr const char* kHistoryDialogName = "historyDialog";
// The steps of this run that changed the record (context menu).
inline constexpr const char* kJournalDialogName = "changeJournalDialog";

class CModuleConfigDlg : public QDialog, public Display, public Scheduler {
    Q_OBJECT
  public:
    struct Services {
        ModuleConfig& config;
        PlcAccess& plc;
        Prompts& prompts;
        CFileOperate& fileOperations;
        IoDialogOpener& ioDialog;
        std::function<void(QWidget* owner)> showAbout;  // the About box
        std::function<void(QWidget* owner)> showHelp;   // help command 57670
        std::array<uint16_t, 4> programVersion{};       // the program's own file version
    };

    explicit CModuleConfigDlg(Services services, QWidget* parent = nullptr);
    ~CModuleConfigDlg() override;

    // Display.
    using QDialog::setEnabled;
    void setText(int controlId, const std::string& text) override;
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour = std::nullopt) override;
    void setEnabled(int controlId, bool enabled) override;
    std::string editText(int controlId) override;
    void setSlotList(const std::vector<std::string>& entries, int selected) override;
    void showConfigDifferences(const std::vector<FieldDifference>& differences) override;

    // Scheduler: timer 1, single-shot.
    void startStatusTimer(int periodMs) override;
    void stopStatusTimer() override;
    void postStartupConnect() override;

    Procedures& procedures() { return procedures_; }
    WindowCommands& commands() { return commands_; }
    const QTimer& statusTimer() const { return statusTimer_; }
    QWidget* control(int controlId) const;
    const std::vector<FieldDifference>& configDifferences() const { return differences_; }
    const journal::EditJournal& journal() const { return journal_; }
    const TransferProgressBar& transferProgress() const { return *progress_; }

    // Commands as the window's events run them.
    void aboutCommand();
    void helpCommand();
    void showDifferencesList();
    void showHistory();
    void showJournal();
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y): the record as before the newest step, or after the
    // newest undone one; nothing while a command runs.
    void undoCommand();
    void redoCommand();
    void exportReport();
    // The user's option: "写入PLC" shows what it changes and waits for a confirmation.
    void setCompareBeforeWrite(bool on);
    // The window's context menu (differences, About, help) at `globalPos`, until it closes.
    void showContextMenu(const QPoint& globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

  private:
    void initMainWindow();
    void connectControls();
    // Runs one command; a click that arrives while another runs (inside its waits) is dropped.
    // A command that changes the record names the kind of step it makes.
    void runCommand(const std::function<void()>& command,
                    std::optional<journal::StepKind> step = std::nullopt);
    // Runs `change`; when it changed the current slot's record, that is one step of the journal
    // (a change made inside a command that is already tracked belongs to that command's step).
    void asStep(journal::StepKind kind, const std::function<void()>& change);
    // Puts back the record a step found or left (none: nothing to undo or redo).
    void putBack(const std::optional<journal::RecordState>& state);
    // A close asked for while a command ran happens once it has ended.
    void closeIfAsked();
    void pollTick();
    void slotPicked(int row);
    void startAddressLeft(int slot);
    void refreshDifferencesTip();
    void writeFirstPaintTime();
    void prepareIoDialogSoon();

    ModuleConfig& cfg_;
    PlcAccess& plc_;
    Prompts& prompts_;
    CFileOperate& fileOperations_;
    IoDialogOpener& ioDialog_;
    std::function<void(QWidget*)> showAbout_;
    std::function<void(QWidget*)> showHelp_;
    std::array<uint16_t, 4> programVersion_;
    Procedures procedures_;
    WindowCommands commands_;
    QTimer statusTimer_;
    ui::ListBox* slotList_ = nullptr;
    QWidget* configureIo_ = nullptr;  // "配置IO...": the I/O dialog is made as it is approached
    std::vector<FieldDifference> differences_;
    std::vector<io::ShownDifference> shownDifferences_;  // the same, as the user reads them
    bool busy_ = false;
    bool closePending_ = false;
    bool released_ = false;
    bool painted_ = false;
    bool connectAfterPaint_ = false;  // the start-up connection waits for the first paint
    bool paintWaitOver_ = false;      // ... and waits no longer once that took too long
    bool checkingStartAddress_ = false;
    bool startAddressRefused_ = false;  // the press that moved the focus must not click
    // Every write and read goes to the user's history of writes and reads.
    std::unique_ptr<history::HistoryRecorder> history_;
    std::string historyPlcName_;  // the name the connection had (a lost one shows "...")
    journal::EditJournal journal_;
    bool trackingStep_ = false;
    // The round trips of a running write or read, at the foot of the status line.
    std::unique_ptr<TransferProgressBar> progress_;
};

}  // namespace merix
