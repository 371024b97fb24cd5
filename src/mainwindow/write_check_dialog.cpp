/*
 * Shows what a write would change and lets the user go on or cancel; also loads and stores the
 * option that asks for this comparison. The constructor does all the work: it computes the
 * differences once, and their being empty or not decides the summary text, whether a table exists
 * and how tall the window is. The buttons end the dialog through accept() and reject(), so the
 * caller learns the choice from the dialog's result.
 */
#include "mainwindow/write_check_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "mainwindow/dialog_prompts.h"
#include "mainwindow/differences_dialog.h"
#include "resources/message_ids.h"

namespace merix {

namespace {

QString qs(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

// Without a path for the options file the answer is false, the same as for a key that was never
// stored.
bool compareBeforeWriteOption() {
    const QString path = userFileBesideSettings(kOptionsFile);
    return !path.isEmpty() &&
           QSettings(path, QSettings::IniFormat).value(kCompareBeforeWriteKey, false).toBool();
}

void setCompareBeforeWriteOption(bool on) {
    if (const QString path = userFileBesideSettings(kOptionsFile); !path.isEmpty()) {
        // The folder may not exist yet on first use, so it is made before the value is stored.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings(path, QSettings::IniFormat).setValue(kCompareBeforeWriteKey, on);
    }
}

WriteCheckDialog::WriteCheckDialog(const WriteComparison& comparison,
                                   const io::FieldTextSource& texts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(kWriteCheckDialogName);
    const QString caption = qs(texts.message(msg::kWriteCheckCaption));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);

    // The record goes first and the PLC's copy second, which must match the order of the column
    // headings given to the table below.
    const std::vector<io::ShownDifference> changes =
        io::shownDifferences(comparison.record, comparison.plcCopy, texts);
    summary_ = new QLabel(
        qs(texts.message(changes.empty() ? msg::kWriteCheckNoChanges : msg::kWriteCheckChanges)),
        this);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    // Without changes table_ stays null, so users of table() have to test it.
    if (!changes.empty()) {
        table_ = differencesTable(changes,
                                  {qs(texts.message(msg::kDifferencesField)),
                                   qs(texts.message(msg::kDifferencesOnScreen)),
                                   qs(texts.message(msg::kDifferencesInPlc))},
                                  this);
        table_->setAccessibleName(caption);
        layout->addWidget(table_);
    }

    auto* buttons = new QDialogButtonBox(this);
    write_ =
        buttons->addButton(qs(texts.message(msg::kWriteCheckWrite)), QDialogButtonBox::AcceptRole);
    cancel_ =
        buttons->addButton(qs(texts.message(msg::kWriteCheckCancel)), QDialogButtonBox::RejectRole);
    // Enter does not write: writing takes a deliberate press of its button.
    write_->setAutoDefault(false);
    cancel_->setDefault(true);
    // A focused push button in a dialog can take Enter for itself, so the focus starts on Cancel
    // too, in agreement with the default button.
    cancel_->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, changes.empty() ? 140 : 320);
}

}  // namespace merix
