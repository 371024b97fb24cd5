#include "mainwindow/run_mode_dialog.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QListWidget>

#include "app/text_service.h"
#include "mainwindow/dialog_builder.h"
#include "mainwindow/label_colours.h"
#include "resources/ids.h"

namespace merix {

namespace {

constexpr int kOfflineDescription = 1100;
constexpr int kOffline = 1101;
constexpr int kReconnect = 1102;
constexpr int kOfflineChosenDescription = 1103;
constexpr int kReconnectDescription = 1104;
constexpr int kFontFace = 1080;

QString message(int id) {
    return QString::fromStdString(loadMessage(id));
}

void setControlText(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
}

}  // namespace

CInitialDlg::CInitialDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CInitialDlg");
    ui::buildDialog(*this, *ui::findDialogTemplate(dialog_id::kRunMode));
    modes_ = ui::control<QListWidget>(*this, run_mode_control::kModeList);
    description_ = ui::findControl(*this, run_mode_control::kDescription);
    if (modes_)
        connect(modes_, &QListWidget::currentRowChanged, this, &CInitialDlg::modeChanged);
    if (auto* ok = ui::control<QAbstractButton>(*this, run_mode_control::kOk))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

RunMode CInitialDlg::choose(QWidget* owner) {
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    mode_ = RunMode::offline;
    exec();
    return mode_;
}

void CInitialDlg::showEvent(QShowEvent* event) {
    initDialog();
    QDialog::showEvent(event);
}

void CInitialDlg::initDialog() {
    ui::localizeDialog(*this, dialog_id::kRunMode);
    setControlText(description_, message(kOfflineDescription));
    if (QWidget* banner = ui::findControl(*this, run_mode_control::kBanner)) {
        setLabelColours(*banner, QColor(255, 0, 0), QColor(255, 255, 255));
        QFont font(message(kFontFace));
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);  // 500
        banner->setFont(font);
    }
    mode_ = RunMode::offline;
    if (modes_) {
        const QSignalBlocker quiet(modes_);
        modes_->clear();
        modes_->addItem(message(kOffline));
        modes_->addItem(message(kReconnect));
        modes_->setCurrentRow(0);
    }
}

void CInitialDlg::modeChanged(int row) {
    if (row == 0) {
        setControlText(description_, message(kOfflineChosenDescription));
        mode_ = RunMode::offline;
    } else if (row == 1) {
        setControlText(description_, message(kReconnectDescription));
        mode_ = RunMode::reconnect;
    }
}

}  // namespace merix
