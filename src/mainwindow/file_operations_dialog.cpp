/*
 * Runs the file operation dialog, whose buttons pass their work to the WindowCommands of the
 * window that opened it and show the outcome in a status line. open lends the commands for the
 * length of one modal run; the controls are built once and reused at later openings. Comparing
 * also opens a list of the differing fields.
 */
#include "mainwindow/file_operations_dialog.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <utility>
#include <vector>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "controls/modal.h"
#include "ioassign/field_texts.h"
#include "mainwindow/differences_dialog.h"
#include "procedures/window_commands.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix {

CFileOperate::CFileOperate(QWidget* parent) : QDialog(parent) {
    setObjectName("CFileOperate");
}

// Can be called from any entry point, as open, showEvent and statusText do; calls after the first
// return at once, so the buttons are connected only once.
void CFileOperate::build() {
    if (built_)
        return;
    built_ = true;
    ui::buildDialog(*this, *ui::findDialogTemplate(dialog_id::kFileOperations));
    // The template's text is kept now, before any command overwrites it, so that showEvent can put
    // it back.
    if (auto* status = ui::control<QLabel>(*this, control::file::kStatus))
        templateStatus_ = status->text();
    for (auto [id, command] :
         {std::pair{control::file::kLoad, &CFileOperate::loadConfigFile},
          std::pair{control::file::kSave, &CFileOperate::saveConfigFile},
          std::pair{control::file::kCompare, &CFileOperate::compareWithFile}}) {
        auto* button = ui::control<QPushButton>(*this, id);
        if (!button)
            continue;
        // Enter closes the dialog (keyPressEvent) wherever the focus is: a focused button is
        // no default that Enter would press. Space still presses it.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QAbstractButton::clicked, this, command);
    }
}

// The pointer is valid only while the dialog runs. It is cleared afterwards because this object
// outlives the run, and the button handlers do nothing when it is null.
void CFileOperate::open(QWidget* owner, WindowCommands& commands) {
    build();
    commands_ = &commands;
    execOver(*this, owner);
    commands_ = nullptr;
}

QString CFileOperate::statusText() const {
    // Making the controls late does not change what a caller sees, so a look at the status is
    // allowed to build them.
    const_cast<CFileOperate*>(this)->build();
    auto* status = ui::control<QLabel>(*this, control::file::kStatus);
    return status ? status->text() : QString();
}

void CFileOperate::showEvent(QShowEvent* event) {
    build();
    // The status line starts from the template's text at every opening.
    if (auto* status = ui::control<QLabel>(*this, control::file::kStatus))
        status->setText(templateStatus_);
    ui::localizeDialog(*this, dialog_id::kFileOperations, textService());
    QDialog::showEvent(event);
}

void CFileOperate::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape close the dialog, as the close box does.
    switch (event->key()) {
        case Qt::Key_Return:
        // Key_Enter is the key of the number pad, Key_Return the main one.
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CFileOperate::loadConfigFile() {
    if (commands_)
        showStatus(commands_->loadConfigCommand());
}

void CFileOperate::saveConfigFile() {
    if (commands_)
        showStatus(commands_->saveConfigCommand());
}

// Gets a file through the commands, compares it with the current record and reports the result in
// the status line. The list opens only when something differs.
void CFileOperate::compareWithFile() {
    if (!commands_)
        return;
    const WindowCommands::FileToCompare file = commands_->fileToCompareCommand();
    // No configuration was loaded; the status, if there is one, tells the outcome, and there is
    // nothing to compare.
    if (!file.loaded) {
        showStatus(file.status);
        return;
    }
    const io::FieldTextSource texts = io::fieldTextsOf(textService());
    const ModuleConfig& record = commands_->record();
    std::vector<io::ShownDifference> differing = io::shownDifferences(record, *file.loaded, texts);
    // Start addresses are compared separately and appended: two differing fields and one differing
    // address give one list of three rows.
    for (io::ShownDifference& d :
         io::startAddressDifferences(record.slotBase, file.loaded->slotBase, texts))
        differing.push_back(std::move(d));
    // Set before the list opens, since that call blocks until the list is closed.
    showStatus(loadMessage(differing.empty() ? msg::kSameAsFile : msg::kDiffersFromFile));
    if (differing.empty())
        return;

    // The record's values stand under the on-screen heading and the file's values under its bare
    // name, without the folder.
    showDifferencesDialog(this,
                          {kFileDifferencesDialogName,
                           QString::fromStdString(loadMessage(msg::kFileDifferencesCaption)),
                           QString::fromStdString(texts.message(msg::kDifferencesOnScreen)),
                           QFileInfo(QString::fromStdString(file.path)).fileName()},
                          differing);
}

void CFileOperate::showStatus(const std::optional<std::string>& text) {
    if (!text)
        return;  // a message box has said what went wrong; the last outcome stays
    if (auto* status = ui::control<QLabel>(*this, control::file::kStatus))
        status->setText(QString::fromStdString(*text));
}

}  // namespace merix
