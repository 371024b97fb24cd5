/*
 * Puts up the program's modal boxes and file dialogs and hands the answers back as plain values.
 * Each prompt of DialogPrompts picks its parent through parentForBox and blocks in a nested event
 * loop until the user is done. Opening and saving share runFileDialog, which starts in the folder
 * kept in the user's INI file and stores the chosen file's folder there again. The recent files
 * lie in the same INI file but are written only by rememberFile, so choosing a file does not yet
 * list it. Without a settings path nothing is read or kept, and the dialogs still work.
 */
#include "mainwindow/dialog_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "app/app_paths.h"
#include "app/recent_files.h"
#include "app/text_service.h"
#include "mainwindow/run_mode_dialog.h"
#include "mainwindow/write_check_dialog.h"
#include "resources/message_ids.h"

namespace merix {

// Only builds the name and creates nothing: with settings at "/home/u/cfg/settings.ini",
// "folders.ini" gives "/home/u/cfg/folders.ini". Callers must take an empty result as "keep
// nothing".
QString userFileBesideSettings(const char* fileName) {
    const std::string settings = userSettingsPathFromEnvironment();
    if (settings.empty())
        return {};
    return QFileInfo(QString::fromStdString(settings)).absoluteDir().filePath(fileName);
}

namespace {

QString messageText(int id) {
    return QString::fromStdString(loadMessage(id));
}

// Qt reads the patterns from the parentheses of a filter text, so "Text" with "*.txt" becomes
// "Text (*.txt)", while a label that already shows its pattern stays as it is. The result has one
// entry per filter in the request's order; suffixFollowsFileType relies on that to index it.
QStringList nameFilters(const FileDialogRequest& request) {
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        const QString label = QString::fromStdString(filter.label);
        const QString pattern = QString::fromStdString(filter.pattern);
        filters << (label.contains(pattern) ? label : label + " (" + pattern + ")");
    }
    return filters;
}

// "*.txt" gives the suffix "txt"; "*.*" and "" give none.
QString defaultSuffix(const std::string& defaultExtension) {
    QString suffix = QString::fromStdString(defaultExtension);
    if (suffix.startsWith("*."))
        suffix = suffix.mid(2);
    // "*.*" has been cut to "*" by now, which is no extension to append.
    return suffix == "*" ? QString() : suffix;
}

// A name saved without an extension gets the extension of the file type chosen, so that what
// the dialog shows is the format written; a type of any extension ("*.*") leaves the request's
// default. The dialog starts on the type of that default, where there is one.
void suffixFollowsFileType(QFileDialog& dialog, const FileDialogRequest& request) {
    const QStringList labels = nameFilters(request);
    const QString fallback = defaultSuffix(request.defaultExtension);
    QStringList suffixes;  // by label
    for (const FileFilter& filter : request.filters) {
        const QString own = defaultSuffix(filter.pattern);
        suffixes << (own.isEmpty() ? fallback : own);
        // The suffix of this filter has just been added, so size() - 1 is the index of its label.
        // If several filters have the default's pattern, the last one stays selected.
        if (!fallback.isEmpty() && filter.pattern == request.defaultExtension)
            dialog.selectNameFilter(labels[suffixes.size() - 1]);
    }
    // The lists are captured by value because the connection below uses them while the dialog
    // runs, after this function has returned. A label that is not in the list gets the fallback.
    const auto suffixOf = [labels, suffixes, fallback](const QString& label) {
        const auto at = labels.indexOf(label);
        return at < 0 ? fallback : suffixes[at];
    };
    // The signal below reports later choices only, so the type the dialog starts on needs its
    // suffix set here.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixOf](const QString& label) { dialog.setDefaultSuffix(suffixOf(label)); });
}

// Where the last file dialog's file lay, kept per user.
QString fileFoldersPath() {
    return userFileBesideSettings(kFileFoldersFile);
}

// Tries the remembered folder, then the documents folder, then the home folder. Each of the first
// two must exist at this moment, since a remembered folder may have been deleted or unmounted
// since.
QString startFolder() {
    if (const QString path = fileFoldersPath(); !path.isEmpty()) {
        const QString last = QSettings(path, QSettings::IniFormat).value(kLastFolderKey).toString();
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberFolderOf(const QString& file) {
    if (const QString path = fileFoldersPath(); !path.isEmpty()) {
        // The settings folder may not exist yet, and the INI file can only be written into an
        // existing one.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings(path, QSettings::IniFormat)
            .setValue(kLastFolderKey, QFileInfo(file).absoluteDir().absolutePath());
    }
}

// The recent files as kept, whether or not they are still there.
std::vector<std::string> keptRecentFiles() {
    std::vector<std::string> files;
    if (const QString path = fileFoldersPath(); !path.isEmpty()) {
        for (const QString& file :
             QSettings(path, QSettings::IniFormat).value(kRecentFilesKey).toStringList())
            files.push_back(file.toStdString());
    }
    return files;
}

// A drop-down list of the recent files in a row of its own below the file type, in Qt's own
// dialog's grid: picking one goes to its folder and selects it (under a file type that shows
// it), so that Open, or Enter, opens it.
void offerRecentFiles(QFileDialog& dialog) {
    // The cast gives null when the dialog's layout is not a grid; the dialog then simply goes
    // without the list, as it does when there are no recent files.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    const std::vector<std::string> recent = existingFiles(keptRecentFiles());
    if (!grid || recent.empty())
        return;
    auto* label = new QLabel(messageText(msg::kRecentFiles), &dialog);
    auto* list = new QComboBox(&dialog);
    list->setObjectName(kRecentFilesListName);
    QStringList files;
    for (const std::string& file : recent) {
        files << QString::fromStdString(file);
        list->addItem(QDir::toNativeSeparators(files.back()));
    }
    list->setCurrentIndex(-1);  // nothing is chosen until the user picks
    label->setBuddy(list);
    // Taken before anything is added, the row count is the index of the first free row. The list
    // spans the columns to the right of its label.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(list, row, 1, 1, grid->columnCount() - 1);
    // activated comes only from the user's own picks, also when the same entry is picked again, so
    // filling the list and clearing its index do not trigger this. The names are captured by value
    // because they are needed after this function returns.
    QObject::connect(list, &QComboBox::activated, &dialog, [&dialog, files](int index) {
        const QFileInfo file(files.value(index));
        // For "/data/a.cfg" this is "*.cfg"; the first file type that mentions it or "*.*" is
        // selected. If none does, the current type stays.
        const QString pattern = "*." + file.suffix();
        for (const QString& filter : dialog.nameFilters()) {
            if (filter.contains(pattern) || filter.contains("*.*")) {
                dialog.selectNameFilter(filter);
                break;
            }
        }
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.absoluteFilePath());
    });
}

// Runs one file dialog for opening or saving. Cancelling gives nullopt and leaves the remembered
// folder alone.
std::optional<std::string> runFileDialog(QWidget* parent, const FileDialogRequest& request,
                                         bool save) {
    QFileDialog dialog(parent, messageText(save ? msg::kSaveFileCaption : msg::kOpenFileCaption));
    dialog.setObjectName(save ? kSaveFileDialogName : kOpenFileDialogName);
    // offerRecentFiles adds a row to the dialog's own layout, which a native dialog would not
    // show.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The filters must be set before suffixFollowsFileType, which selects one of them and reads
    // the selection back.
    dialog.setNameFilters(nameFilters(request));
    dialog.setDirectory(startFolder());
    if (save)
        suffixFollowsFileType(dialog, request);
    else
        dialog.setDefaultSuffix(defaultSuffix(request.defaultExtension));
    if (!save)
        offerRecentFiles(dialog);
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    rememberFolderOf(chosen);
    return chosen.toStdString();
}

// Sorts out what a pause swallows. Close counts as input, and the two shortcut types keep menu
// keys from working; painting, timers and the rest give false and go on.
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

// "A\r\nB" becomes "A\nB"; a "\r" or "\n" standing alone is left as it is.
QString boxText(const std::string& utf8) {
    return QString::fromStdString(utf8).replace("\r\n", "\n");
}

// Only a reference is kept, so the run-mode dialog must outlive this object.
DialogPrompts::DialogPrompts(QWidget* owner, CInitialDlg& runModeDialog)
    : DialogPrompts(owner, [&runModeDialog]() -> CInitialDlg& { return runModeDialog; }) {}

// The function is stored, not called. chooseRunMode calls it each time, so making the dialog just
// once is up to the function.
DialogPrompts::DialogPrompts(QWidget* owner, std::function<CInitialDlg&()> runModeDialog)
    : owner_(owner), runModeDialog_(std::move(runModeDialog)) {}

// A dialog already open modally comes first, so that the new box lies over it and not behind it.
// The owner is a guarded pointer that turns null when its window is destroyed, so the result can
// be null; the callers then use an empty title.
QWidget* DialogPrompts::parentForBox() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner_;
}

void DialogPrompts::messageBox(const std::string& text) {
    QWidget* parent = parentForBox();
    QMessageBox box(QMessageBox::Warning, parent ? parent->windowTitle() : QString(), boxText(text),
                    QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(messageText(msg::kOkButton));
    box.exec();
}

// Enter answers Yes through the default button. Escape and the close box count as No, the box's
// only button with a refusing role.
bool DialogPrompts::askYesNo(const std::string& text) {
    QWidget* parent = parentForBox();
    QMessageBox box(QMessageBox::Question, parent ? parent->windowTitle() : QString(),
                    boxText(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(messageText(msg::kYesButton));
    box.button(QMessageBox::No)->setText(messageText(msg::kNoButton));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

RunMode DialogPrompts::chooseRunMode() {
    return runModeDialog_().choose(parentForBox());
}

std::optional<std::string> DialogPrompts::openFile(const FileDialogRequest& request) {
    return runFileDialog(parentForBox(), request, false);
}

std::optional<std::string> DialogPrompts::saveFile(const FileDialogRequest& request) {
    return runFileDialog(parentForBox(), request, true);
}

bool DialogPrompts::confirmWrite(const WriteComparison& comparison) {
    WriteCheckDialog dialog(comparison, io::fieldTextsOf(textService()), parentForBox());
    return dialog.exec() == QDialog::Accepted;
}

// Reads the kept list, passes it through existingFiles, merges the new name in with withRecentFile
// and writes the whole list back.
void DialogPrompts::rememberFile(const std::string& file) {
    const QString path = fileFoldersPath();
    if (path.isEmpty())
        return;
    QStringList files;
    for (const std::string& kept : withRecentFile(existingFiles(keptRecentFiles()), file))
        files << QString::fromStdString(kept);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings(path, QSettings::IniFormat).setValue(kRecentFilesKey, files);
}

// Waits about `ms` milliseconds in a nested event loop. The filter sits on the application, so it
// sees the events of every window, not just the owner's; it is removed as soon as the loop ends.
void DialogPrompts::pause(int ms) {
    // Painting and the server's notices go on; clicks, keys and the close box are swallowed.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    pausing_ = true;
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    pausing_ = false;
}

bool DialogPrompts::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets are filtered. Input that first reaches a native window object passes here and
    // is caught when it is sent on to the widget.
    if (pausing_ && watched->isWidgetType() && isInput(event->type())) {
        // A close event starts out accepted, so swallowing it without this would still let the
        // window close.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace merix
