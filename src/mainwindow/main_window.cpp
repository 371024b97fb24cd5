#include "mainwindow/main_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include "app/text_service.h"
#include "commissioning/report.h"
#include "commissioning/report_export.h"
#include "controls/blink_label.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/label_colours.h"
#include "controls/list_box.h"
#include "controls/modal.h"
#include "controls/pictures.h"
#include "mainwindow/differences_dialog.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/process_clock.h"
#include "mainwindow/write_check_dialog.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix {

namespace {

constexpr const char* kNotYet = "....";
// How long the start-up connection waits for a first paint that does not come.
constexpr int kConnectWithoutPaintMs = 500;
// Limit for the tooltip only; the differences list shows every field.
constexpr int kTipLines = 12;

QString qs(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Its address is handed to Procedures and WindowCommands as their source of message texts.
std::string message(int id) {
    return loadMessage(id);
}

const QKeySequence kUndoKeys(Qt::CTRL | Qt::Key_Z);
const QList<QKeySequence> kRedoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                    QKeySequence(Qt::CTRL | Qt::Key_Y)};

// An edit takes the undo and redo keys for its own typing; with none to undo or redo they are
// the window's.
bool editLeavesUndoKeys(QObject* watched, const QEvent& event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event.type() != QEvent::ShortcutOverride)
        return false;
    const QKeySequence pressed(static_cast<const QKeyEvent&>(event).keyCombination());
    if (pressed == kUndoKeys)
        return !edit->isUndoAvailable();
    return kRedoKeys.contains(pressed) && !edit->isRedoAvailable();
}

QStringList qsList(const std::vector<std::string>& utf8) {
    QStringList list;
    for (const std::string& text : utf8)
        list << qs(text);
    return list;
}

struct ListRow {
    QStringList cells;
    bool greyed = false;
};

// A modal list of rows under `heading`, closed by its Close button, with the newest (last) row
// in view.
void showList(QWidget* owner, const char* objectName, const QString& caption,
              const QStringList& heading, const std::vector<ListRow>& rows, QSize size) {
    QDialog dialog(owner);
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(caption);
    auto* table = new QTableWidget(int(rows.size()), int(heading.size()), &dialog);
    table->setAccessibleName(caption);
    table->setHorizontalHeaderLabels(heading);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    const QColor greyedText = owner->palette().color(QPalette::Disabled, QPalette::Text);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].cells.size(); ++column) {
            auto* item = new QTableWidgetItem(rows[row].cells[column]);
            if (rows[row].greyed)
                item->setForeground(greyedText);
            table->setItem(int(row), column, item);
        }
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    if (!rows.empty())
        table->scrollToItem(table->item(int(rows.size()) - 1, 0));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(size);
    dialog.exec();
}

}  // namespace

CModuleConfigDlg::CModuleConfigDlg(Services services, QWidget* parent)
    : QDialog(parent),
      cfg_(services.config),
      plc_(services.plc),
      prompts_(services.prompts),
      fileOperations_(services.fileOperations),
      ioDialog_(services.ioDialog),
      showAbout_(std::move(services.showAbout)),
      showHelp_(std::move(services.showHelp)),
      programVersion_(services.programVersion),
      procedures_(cfg_, plc_, *this, prompts_, *this, &message),
      commands_(cfg_, procedures_, *this, prompts_, *this, &message) {
    setObjectName(kMainWindowName);
    ui::buildDialog(*this, *ui::findDialogTemplate(dialog_id::kMain), &prompts_);
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, &CModuleConfigDlg::pollTick);
    connectControls();
    initMainWindow();
    history_ = std::make_unique<history::HistoryRecorder>(
        history::historyPath(), io::fieldTextsOf(textService()), [this] {
            auto* name = qobject_cast<QLabel*>(control(control::kConnectionName));
            const std::string shown = name ? name->text().toStdString() : std::string();
            if (!shown.empty() && shown != "...")
                historyPlcName_ = shown;
            return history::TransferPlace{{}, historyPlcName_};
        });
    procedures_.addTransferObserver(history_.get());
    progress_ = std::make_unique<TransferProgressBar>(
        ui::requiredControl<QLabel>(*this, control::kStatusLine));
    procedures_.addTransferObserver(progress_.get());
    procedures_.setCompareBeforeWrite(compareBeforeWriteOption());
}

void CModuleConfigDlg::setCompareBeforeWrite(bool on) {
    procedures_.setCompareBeforeWrite(on);
    setCompareBeforeWriteOption(on);
}

CModuleConfigDlg::~CModuleConfigDlg() {
    // Covers a window destroyed without having been closed, where done() never ran.
    if (!released_)
        procedures_.releaseLink();
}

QWidget* CModuleConfigDlg::control(int controlId) const {
    return ui::findControl(*this, controlId);
}

void CModuleConfigDlg::connectControls() {
    using journal::StepKind;
    struct Button {
        int id;
        std::function<void()> command;
        std::optional<StepKind> step;  // the kind of step it makes when it changes the record
    };
    const Button buttons[] = {
        {control::kSelectConnection, [this] { procedures_.selectConnection(); }, StepKind::plcRead},
        {control::kRefresh, [this] { commands_.refreshCommand(); }, StepKind::plcRead},
        {control::kConfigureIo,
         [this] {
             commands_.configureIo(
                 [this] { ioDialog_.openIoDialog(this, cfg_, procedures_.session().online); });
         },
         StepKind::ioDialog},
        {control::kFileOperations,
         [this] {
             fileOperations_.open(this, commands_);
             commands_.afterFileOperations();
         },
         StepKind::fileLoad},
        {control::kWrite, [this] { procedures_.writeModule(); }, std::nullopt},
        {control::kRead, [this] { procedures_.readModule(); }, StepKind::plcRead},
        {control::kRestoreDefaults, [this] { commands_.restoreDefaultsCommand(); },
         StepKind::restoreDefaults},
    };
    for (const auto& [id, command, step] : buttons) {
        auto* button = qobject_cast<QAbstractButton*>(control(id));
        if (!button)
            continue;
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
        connect(button, &QAbstractButton::clicked, this,
                [this, run = command, kind = step] { runCommand(run, kind); });
    }
    configureIo_ = control(control::kConfigureIo);
    slotList_ = qobject_cast<ui::ListBox*>(control(control::kSlotList));
    if (slotList_)
        connect(slotList_, &ui::ListBox::userPicked, this, &CModuleConfigDlg::slotPicked);
    for (int slot = 0; slot < 4; ++slot) {
        if (auto* edit = qobject_cast<ui::COctEdit*>(control(control::startAddress(slot))))
            connect(edit, &ui::FilteredEdit::focusLost, this,
                    [this, slot] { startAddressLeft(slot); });
    }
    if (auto* state = qobject_cast<ui::CBlinkLabel*>(control(control::kConnectionState))) {
        state->setClickable(true);
        connect(state, &ui::CBlinkLabel::clicked, this,
                [this] { runCommand([this] { procedures_.closeConnectionCommand(); }); });
    }
    if (auto* consistency = qobject_cast<ui::CBlinkLabel*>(control(control::kConsistency))) {
        consistency->setClickable(true);  // lists the differences while it shows "不同"
        connect(consistency, &ui::CBlinkLabel::clicked, this, [this, consistency] {
            if (!consistency->toolTip().isEmpty())
                showDifferencesList();
        });
    }

    // Enter and Escape are discarded wherever the focus is (Enter on a focused button presses
    // it); the close box still closes.
    installEventFilter(this);
    for (QObject* child : children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }

    // F1 is help, as everywhere on the desktop; About stays in the context menu, which the
    // keyboard opens with Shift+F10 or the menu key beside the focused control (eventFilter).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CModuleConfigDlg::helpCommand);
    // Undo and redo of the record's steps (a focused edit undoes its own typing first).
    auto* undo = new QShortcut(kUndoKeys, this);
    connect(undo, &QShortcut::activated, this, &CModuleConfigDlg::undoCommand);
    auto* redo = new QShortcut(this);
    redo->setKeys(kRedoKeys);
    connect(redo, &QShortcut::activated, this, &CModuleConfigDlg::redoCommand);
}

void CModuleConfigDlg::initMainWindow() {
    setWindowIcon(ui::programIcon());
    ui::localizeDialog(*this, dialog_id::kMain, textService());
    procedures_.session().commInfoText = kNotYet;
    setText(control::kCommInfo, kNotYet);
    for (int id : {control::kModuleMode, control::kPlcState, control::kConnectionState,
                   control::kConsistency})
        setLabel(id, kNotYet, colour::kButtonFace);
    setText(control::kSeries, kNotYet);
    setText(control::kConnectionName, kNotYet);
    // The status display rewrites these every second: filled with the window's own colour they
    // look the same, and a new value repaints the field alone, not the window and frame behind.
    for (int id : {control::kScanTime, control::kMaxScanTime, control::kVersion}) {
        if (QWidget* field = control(id))
            field->setAutoFillBackground(true);
    }
    for (int slot = 0; slot < 4; ++slot) {
        setText(control::startAddress(slot), "0");
        setEnabled(control::startAddress(slot), false);
    }
    procedures_.session().curBase = 0xFFFF;
    const std::string unassigned = message(msg::kUnassigned);
    for (int i = 0; i < 8; ++i)
        setText(control::kInputFunction0 + i, unassigned);
    setText(control::kStatusLine, unassigned);
    cfg_.appVersion = programVersion_;
    postStartupConnect();
}

void CModuleConfigDlg::runCommand(const std::function<void()>& command,
                                  std::optional<journal::StepKind> step) {
    if (busy_)
        return;
    busy_ = true;
    if (step)
        asStep(*step, command);
    else
        command();
    busy_ = false;
    closeIfAsked();
}

void CModuleConfigDlg::asStep(journal::StepKind kind, const std::function<void()>& change) {
    if (trackingStep_) {
        change();
        return;
    }
    trackingStep_ = true;
    const journal::RecordState before = journal::recordStateOf(cfg_);
    change();
    trackingStep_ = false;
    journal_.record(kind, before, journal::recordStateOf(cfg_),
                    QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
}

void CModuleConfigDlg::undoCommand() {
    if (!procedures_.busy())
        runCommand([this] { putBack(journal_.undo()); });
}

void CModuleConfigDlg::redoCommand() {
    if (!procedures_.busy())
        runCommand([this] { putBack(journal_.redo()); });
}

void CModuleConfigDlg::putBack(const std::optional<journal::RecordState>& state) {
    // The history is the current slot's: a state of another slot is never put back.
    if (state && state->slot == journal::recordStateOf(cfg_).slot)
        commands_.putBackRecord(state->config, state->startAddress);
}

// Example: the user closes the window during a write. closeEvent() ignores the event and sets
// closePending_; when the write returns, busy_ falls, this method calls close() again, and now
// closeEvent() lets it through.
void CModuleConfigDlg::closeIfAsked() {
    if (closePending_ && !busy_ && !procedures_.busy()) {
        closePending_ = false;
        close();
    }
}

void CModuleConfigDlg::pollTick() {
    // Ticks go on while a box or dialog of a command is open; one that arrives while a procedure
    // runs is owed by the procedures and comes when it ends.
    const ui::TextStep step;  // its texts from one check of the language file
    procedures_.pollTick();
    closeIfAsked();
}

void CModuleConfigDlg::slotPicked(int row) {
    if (!slotList_ || row < 0)
        return;
    const std::string entry = slotList_->item(row)->text().toStdString();
    runCommand([this, entry] { commands_.selectSlot(entry); }, journal::StepKind::plcRead);
}

void CModuleConfigDlg::startAddressLeft(int slot) {
    // A field that loses the focus to a procedure's own box is checked by that procedure.
    if (procedures_.busy() || checkingStartAddress_)
        return;
    checkingStartAddress_ = true;
    bool accepted = true;
    asStep(journal::StepKind::startAddress,
           [&] { accepted = procedures_.validateSlotBase(slot) != 0; });
    checkingStartAddress_ = false;
    if (!accepted) {
        // The mouse press that took the focus away is delivered right after this returns; it
        // must not run its button's command. Anything later is a new action of the user.
        startAddressRefused_ = true;
        QTimer::singleShot(0, this, [this] { startAddressRefused_ = false; });
    }
}

void CModuleConfigDlg::aboutCommand() {
    if (showAbout_)
        showAbout_(this);
}

void CModuleConfigDlg::helpCommand() {
    if (showHelp_)
        showHelp_(this);
}

// ---- Display ----

void CModuleConfigDlg::setText(int controlId, const std::string& text) {
    QWidget* widget = control(controlId);
    const QString shown = qs(text);
    // The status display sets the same texts every second; an edit keeps its cursor then.
    if (widget && ui::controlText(*widget) != shown)
        ui::setControlText(*widget, shown);
}

// The text is set before the tip is refreshed, because the tip depends on what the consistency
// label says at that moment.
void CModuleConfigDlg::setLabel(int controlId, const std::string& text, Colour background,
                                std::optional<Colour> textColour) {
    QWidget* widget = control(controlId);
    if (!widget)
        return;
    setText(controlId, text);
    // Left empty when no text colour is given, which keeps the colour the label already has.
    std::optional<QColor> foreground;
    if (textColour)
        foreground = toQColor(*textColour);
    setLabelColours(*widget, toQColor(background), foreground);
    if (controlId == control::kConsistency)
        refreshDifferencesTip();
}

void CModuleConfigDlg::setEnabled(int controlId, bool enabled) {
    if (QWidget* widget = control(controlId))
        widget->setEnabled(enabled);
}

// An id without a control gives an empty string, the same as an empty field.
std::string CModuleConfigDlg::editText(int controlId) {
    if (QWidget* widget = control(controlId))
        return ui::controlText(*widget).toStdString();
    return {};
}

void CModuleConfigDlg::setSlotList(const std::vector<std::string>& entries, int selected) {
    if (!slotList_)
        return;
    const QSignalBlocker quiet(slotList_);  // the selection handler runs on user picks only
    slotList_->clear();
    for (const std::string& entry : entries)
        slotList_->addItem(qs(entry));
    slotList_->setCurrentRow(selected);
}

void CModuleConfigDlg::showConfigDifferences(const std::vector<FieldDifference>& differences) {
    differences_ = differences;
    // Computed now, from the two records the differences came from.
    shownDifferences_ = io::shownDifferences(cfg_.persistent(), cfg_.transferredCopy,
                                             io::fieldTextsOf(textService()));
    refreshDifferencesTip();
}

void CModuleConfigDlg::refreshDifferencesTip() {
    auto* label = qobject_cast<QLabel*>(control(control::kConsistency));
    if (!label)
        return;
    if (label->text() != qs(message(msg::kDiffers)) || differences_.empty()) {
        label->setToolTip({});
        return;
    }
    QStringList lines;
    for (const io::ShownDifference& d : shownDifferences_) {
        if (lines.size() == kTipLines) {
            lines << QStringLiteral("…");
            break;
        }
        lines
            << qs(message(msg::kDifferenceTipLine)).arg(qs(d.caption), qs(d.valueA), qs(d.valueB));
    }
    label->setToolTip(lines.join('\n'));
}

void CModuleConfigDlg::showDifferencesList() {
    showDifferencesDialog(
        this,
        {kDifferencesDialogName, qs(message(msg::kDifferencesCaption)),
         qs(message(msg::kDifferencesOnScreen)), qs(message(msg::kDifferencesInPlc))},
        shownDifferences_);
}

// The history of writes and reads as `merixcfg history --details` shows it: one row per
// transfer, oldest first, the fields it changed in the last column.
void CModuleConfigDlg::showHistory() {
    const io::FieldTextSource texts = io::fieldTextsOf(textService());
    const std::optional<history::HistoryFile> file = history::readHistory(history::historyPath());
    QStringList heading = qsList(history::historyHeading(texts));
    heading << qs(message(msg::kDifferencesField));
    std::vector<ListRow> rows;
    for (const history::HistoryEntry& entry :
         file ? file->entries : std::vector<history::HistoryEntry>{}) {
        ListRow row{qsList(history::historyRow(entry, texts)), false};
        row.cells << qsList(history::historyChanges(entry, texts)).join('\n');
        rows.push_back(std::move(row));
    }
    showList(this, kHistoryDialogName, qs(message(msg::kHistoryCaption)), heading, rows,
             QSize(820, 360));
}

// The steps of this run that changed the record, oldest first: when, on which slot, by which
// command, what it changed; an undone step is marked and greyed.
void CModuleConfigDlg::showJournal() {
    const io::FieldTextSource texts = io::fieldTextsOf(textService());
    constexpr int kChangesColumn = 3;
    std::vector<ListRow> rows;
    for (const journal::Step& step : journal_.steps()) {
        ListRow row{qsList(journal::journalRow(step, texts)), step.undone};
        row.cells[kChangesColumn] = qsList(journal::journalChanges(step, texts)).join('\n');
        rows.push_back(std::move(row));
    }
    showList(this, kJournalDialogName, qs(message(msg::kJournalCaption)),
             qsList(journal::journalHeading(texts)), rows, QSize(720, 360));
}

// The commissioning report of the configuration on screen, as `merixcfg report --plc` makes it:
// PDF, or HTML for a name ending in .html or .htm. The PLC's side is the copy of the last
// complete transfer while on-line; off-line the report says it was not compared.
void CModuleConfigDlg::exportReport() {
    const std::optional<std::string> path =
        prompts_.saveFile({"report.pdf", "*.pdf", {{message(msg::kAllFilesFilter), "*.*"}}, true});
    if (!path)
        return;
    report::ReportInput input;
    input.config = cfg_.persistent();
    input.slot = cfg_.curSlot >= 0 && cfg_.curSlot <= 3 ? cfg_.curSlot : -1;
    if (input.slot >= 0)
        input.startAddress = cfg_.slotBase[std::size_t(input.slot)];
    if (procedures_.session().online && cfg_.transferredCopyTaken) {
        auto* name = qobject_cast<QLabel*>(control(control::kConnectionName));
        input.plc = report::PlcFacts{{},
                                     name ? name->text().toStdString() : std::string(),
                                     cfg_.plcTypeCode,
                                     cfg_.transferredCopy};
    }
    input.source = "-";
    const QDateTime now = QDateTime::currentDateTime();
    input.time = now.toOffsetFromUtc(now.offsetFromUtc())
                     .toString(Qt::ISODate)
                     .replace('T', ' ')
                     .toStdString();
    const report::Report document = report::buildReport(input, io::fieldTextsOf(textService()));
    const QString lower = QString::fromStdString(*path).toLower();
    const bool html = lower.endsWith(".html") || lower.endsWith(".htm");
    std::string reason;
    if (!(html ? report::writeReportHtml(document, input.config, *path, &reason)
               : report::writeReportPdf(document, input.config, *path, &reason))) {
        prompts_.messageBox(fileFailureText(
            &message, *path, ConfigFileResult{ConfigFileError::cannotWrite, reason}));
    }
}

// ---- Scheduler ----

void CModuleConfigDlg::startStatusTimer(int periodMs) {
    // Starting a timer that is already running restarts it, so at most one tick is pending.
    statusTimer_.start(periodMs);
}

void CModuleConfigDlg::stopStatusTimer() {
    statusTimer_.stop();
}

void CModuleConfigDlg::postStartupConnect() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The connection blocks the window while it talks to the server: the window is on
            // screen first, so the start-up connects once it has painted (a hidden window, as
            // in tests, at once). A window the desktop does not show (started minimized, on
            // another workspace) gets no paint: it connects after a short wait all the same.
            if (isVisible() && !painted_ && !paintWaitOver_) {
                connectAfterPaint_ = true;
                QTimer::singleShot(kConnectWithoutPaintMs, this, [this] {
                    if (connectAfterPaint_) {
                        connectAfterPaint_ = false;
                        paintWaitOver_ = true;
                        postStartupConnect();
                    }
                });
                return;
            }
            asStep(journal::StepKind::plcRead, [this] { procedures_.startupConnect(); });
            closeIfAsked();
        },
        Qt::QueuedConnection);
}

// ---- Events ----

bool CModuleConfigDlg::eventFilter(QObject* watched, QEvent* event) {
    if (isEnterOrEscapePress(*event)) {
        pressFocusedButtonOnEnter(watched, *event);
        return true;
    }
    if (editLeavesUndoKeys(watched, *event)) {
        event->ignore();
        return true;
    }
    if (isContextMenuKey(*event)) {
        QWidget* at = focusWidget() ? focusWidget() : this;
        showContextMenu(at->mapToGlobal(at->rect().center()));
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == this)
        return QDialog::eventFilter(watched, event);
    if ((event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) &&
        widget == configureIo_ && painted_)
        prepareIoDialogSoon();

    if (event->type() == QEvent::MouseButtonPress && startAddressRefused_) {
        startAddressRefused_ = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CModuleConfigDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);  // banner 168 is a picture control of the template
    if (!painted_) {
        painted_ = true;
        writeFirstPaintTime();
        if (connectAfterPaint_) {
            connectAfterPaint_ = false;
            postStartupConnect();  // after the paint has reached the screen
        }
    }
}

// The I/O dialog is made once the pointer or the focus comes to "配置IO...", in the moment before
// the click: the window that sits idle holds none of it, and the click finds it made. Posted, so
// that the button shows its hover first; never before the window's first paint, nor while a
// command runs.
void CModuleConfigDlg::prepareIoDialogSoon() {
    QTimer::singleShot(0, this, [this] {
        if (!busy_ && !procedures_.busy())
            ioDialog_.prepare(this, cfg_);
    });
}

// For the start-up benchmark: when Z4MERIX_FIRST_PAINT_FILE names a file, the first paint of the
// window writes the milliseconds since the process started into it (one line, decimal).
void CModuleConfigDlg::writeFirstPaintTime() {
    const QString path = qEnvironmentVariable("Z4MERIX_FIRST_PAINT_FILE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(millisecondsSinceProcessStart()) + '\n');
}

void CModuleConfigDlg::closeEvent(QCloseEvent* event) {
    // A command waiting for the PLC (or the pause after it) still uses the link: close after it.
    if (busy_ || procedures_.busy()) {
        closePending_ = true;
        event->ignore();
        return;
    }
    // QDialog's handler goes on through reject() to done(), where the link is released.
    QDialog::closeEvent(event);
}

void CModuleConfigDlg::done(int result) {
    // Stopped first, so that no tick reaches the procedures after the link is gone.
    statusTimer_.stop();
    if (!released_) {
        // Set before the release, so that neither a repeated done() nor the destructor releases
        // again.
        released_ = true;
        procedures_.releaseLink();
    }
    QDialog::done(result);
}

void CModuleConfigDlg::contextMenuEvent(QContextMenuEvent* event) {
    showContextMenu(event->globalPos());
}

void CModuleConfigDlg::showContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QWidget* consistency = control(control::kConsistency);
    if (consistency && !consistency->toolTip().isEmpty()) {  // "不同" with its fields
        connect(menu.addAction(qs(message(msg::kDifferencesEntry))), &QAction::triggered, this,
                &CModuleConfigDlg::showDifferencesList);
        menu.addSeparator();
    }
    const std::string aboutText = message(msg::kAboutMenuEntry);
    if (!aboutText.empty()) {
        connect(menu.addAction(qs(aboutText)), &QAction::triggered, this,
                &CModuleConfigDlg::aboutCommand);
    }
    connect(menu.addAction(qs(message(msg::kHelpEntry))), &QAction::triggered, this,
            &CModuleConfigDlg::helpCommand);
    connect(menu.addAction(qs(message(msg::kJournalEntry))), &QAction::triggered, this,
            &CModuleConfigDlg::showJournal);
    connect(menu.addAction(qs(message(msg::kHistoryEntry))), &QAction::triggered, this,
            &CModuleConfigDlg::showHistory);
    connect(menu.addAction(qs(message(msg::kReportEntry))), &QAction::triggered, this,
            &CModuleConfigDlg::exportReport);
    QAction* compare = menu.addAction(qs(message(msg::kCompareBeforeWriteEntry)));
    compare->setCheckable(true);
    compare->setChecked(procedures_.compareBeforeWrite());
    connect(compare, &QAction::toggled, this, &CModuleConfigDlg::setCompareBeforeWrite);
    menu.exec(globalPos);
}

}  // namespace merix
