/*
 * Asks whether to work offline or to reconnect and returns the answer as a RunMode. The
 * constructor builds the widgets once from the dialog template, while showEvent() refills texts,
 * list and selection through initDialog(), so one object can be shown again and again.
 * modeChanged() keeps mode_ in step with the row picked, and choose() reads mode_ after the modal
 * run.
 */
#include "mainwindow/run_mode_dialog.h"

#include <QAbstractButton>
#include <QFont>
#include <QListWidget>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "controls/label_colours.h"
#include "controls/list_box.h"
#include "controls/modal.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix {

namespace {

QString message(int id) {
    return QString::fromStdString(loadMessage(id));
}

void setControlText(QWidget* widget, const QString& text) {
    if (widget)
        ui::setControlText(*widget, text);
}

}  // namespace

CInitialDlg::CInitialDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CInitialDlg");
    ui::buildDialog(*this, *ui::findDialogTemplate(dialog_id::kRunMode));
    modes_ = ui::control<ui::ListBox>(*this, control::run_mode::kModeList);
    description_ = ui::findControl(*this, control::run_mode::kDescription);
    if (modes_)
        connect(modes_, &ui::ListBox::userPicked, this, &CInitialDlg::modeChanged);
    if (auto* ok = ui::control<QAbstractButton>(*this, control::run_mode::kOk))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

// The answer is mode_, not the result code of the modal run; resetting it first drops the pick of
// an earlier run.
RunMode CInitialDlg::choose(QWidget* owner) {
    mode_ = RunMode::offline;
    execOver(*this, owner);
    return mode_;
}

void CInitialDlg::showEvent(QShowEvent* event) {
    initDialog();
    QDialog::showEvent(event);
}

// Runs before the base class handles each show event, so nothing from the last showing is left.
// The texts set here come after localizeDialog() and therefore have the last word.
void CInitialDlg::initDialog() {
    ui::localizeDialog(*this, dialog_id::kRunMode, textService());
    if (modes_)  // every list has a name; this one has no caption beside it
        modes_->setAccessibleName(message(msg::kRunModeListName));
    setControlText(description_, message(msg::kRunModeIntro));
    if (QWidget* banner = ui::findControl(*this, control::run_mode::kBanner)) {
        setLabelColours(*banner, QColor(255, 0, 0), QColor(255, 255, 255));
        QFont font(message(msg::kFontFace));
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);  // 500
        banner->setFont(font);
    }
    mode_ = RunMode::offline;
    if (modes_) {
        // Clearing, filling and selecting would otherwise be able to signal a row change; with the
        // list's signals blocked, modeChanged() cannot replace the introduction set above.
        const QSignalBlocker quiet(modes_);
        modes_->clear();
        modes_->addItem(message(msg::kOfflineMode));
        modes_->addItem(message(msg::kReconnect));
        modes_->setCurrentRow(0);
    }
}

// Rows follow the order of the addItem() calls in initDialog(): 0 is offline, 1 is reconnect.
// Another value, such as -1 for no row, leaves text and mode alone.
void CInitialDlg::modeChanged(int row) {
    if (row == 0) {
        setControlText(description_, message(msg::kOfflineDescription));
        mode_ = RunMode::offline;
    } else if (row == 1) {
        setControlText(description_, message(msg::kOnlineDescription));
        mode_ = RunMode::reconnect;
    }
}

}  // namespace merix
