/*
 * Runs the modal PWM dialog by passing each user action to a rule function and writing the outcome
 * back to the widgets. A leave check, a time-base choice or a confirmation works on form_ and
 * yields a step, whose texts showStep puts into the fields before its notices appear. One object
 * serves repeated openings, so edit() resets the state flags and refills the controls each time.
 * The channel flags in the config must be set before edit() and stay set while the dialog runs,
 * because both opening and confirming look up the channel through them.
 */
#include "pulse/pwm_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/modal.h"
#include "pulse/leave_check_guard.h"
#include "resources/ids.h"
#include "ui/prompts.h"

namespace merix::pulse {

namespace {

namespace id = control::pwm;

std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

CPwmConfig::CPwmConfig(ModuleConfig& config, Prompts& prompts, QWidget* parent)
    : QDialog(parent), config_(config), prompts_(prompts) {
    setObjectName("CPwmConfig");
    ui::buildDialog(*this, *ui::findDialogTemplate(dialog_id::kPwm), &prompts_);
    timeBase_ = &ui::requiredControl<QComboBox>(*this, id::kTimeBase);
    width_ = &ui::requiredControl<QLineEdit>(*this, id::kWidth);
    period_ = &ui::requiredControl<QLineEdit>(*this, id::kPeriod);

    // activated fires only for a choice by the user, so the setCurrentIndex calls in initDialog
    // don't run the time-base rule.
    connect(timeBase_, &QComboBox::activated, this,
            [this](int index) { showStep(timeBaseChanged(form_, index), false); });
    connect(qobject_cast<ui::FilteredEdit*>(width_), &ui::FilteredEdit::focusLost, this,
            [this] { fieldLeft(true); });
    connect(qobject_cast<ui::FilteredEdit*>(period_), &ui::FilteredEdit::focusLost, this,
            [this] { fieldLeft(false); });

    auto& ok = ui::requiredControl<QPushButton>(*this, id::kOk);
    auto& cancel = ui::requiredControl<QPushButton>(*this, id::kCancel);
    for (QPushButton* button : {&ok, &cancel})
        button->setAutoDefault(false);  // Enter has a meaning of its own here
    connect(&ok, &QAbstractButton::clicked, this, [this] {
        std::vector<Notice> notices;
        const PwmClose close = confirmPwm(config_, form_, text(width_), text(period_), notices);
        if (close == PwmClose::StaysOpen) {
            // A failed check has already reset its member in form_, so the fields are rewritten
            // from there; a text that could not be read gives way to the member's former value.
            PwmStep step = showMembers(form_);
            step.notices = std::move(notices);
            showStep(step, false);
            return;
        }
        finish(close);
    });
    connect(&cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    guard_ = new LeaveCheckGuard(this);
    guard_->watch({&ok, &cancel});
}

bool CPwmConfig::edit(QWidget* owner) {
    committed_ = false;
    closing_ = false;
    initDialog();
    // Over its opener only while open: the opener (an I/O dialog of one opening) may go first.
    execOver(*this, owner);
    // Cleared only after the modal run, since confirmPwm still needs the flags to find the
    // channel.
    clearPwmChannelFlags(config_);
    return committed_;
}

// accept() and reject() both end here. closing_ is set before the base class hides the window, so
// a focus loss caused by hiding runs no leave check and opens no message box.
void CPwmConfig::done(int result) {
    closing_ = true;
    QDialog::done(result);
}

void CPwmConfig::initDialog() {
    ui::localizeDialog(*this, dialog_id::kPwm, textService());
    timeBase_->clear();
    for (int messageId : timeBaseItems())
        timeBase_->addItem(QString::fromStdString(loadMessage(messageId)));
    // Adding the first item to an empty combo box selects it; this undoes that, so that no
    // selection stays visible as such.
    timeBase_->setCurrentIndex(-1);
    // Without a channel the members of the last opening are shown, and nothing is stored.
    if (const std::optional<int> channel = editedPwmChannel(config_)) {
        form_ = openingPwmForm(config_, *channel);
        timeBase_->setCurrentIndex(form_.timeBase);
    }
    showStep(showMembers(form_), false);
}

void CPwmConfig::fieldLeft(bool width) {
    if (closing_ || !isVisible())
        return;
    // Both texts are passed whichever field was left: each leave reads both fields but
    // range-checks only its own.
    showStep(width ? leaveWidth(form_, text(width_), text(period_))
                   : leavePeriod(form_, text(width_), text(period_)),
             true);
}

// The texts go in before any box opens: while it is open the fields hold only checked values.
void CPwmConfig::showStep(const PwmStep& step, bool fromCheck) {
    width_->setText(QString::fromStdString(step.widthText));
    period_->setText(QString::fromStdString(step.periodText));
    const bool shown = showNotices(step.notices);
    // The guard hears only of leave checks that showed a message, not of messages from the confirm
    // button.
    if (shown && fromCheck)
        guard_->checkFailed();
}

bool CPwmConfig::showNotices(const std::vector<Notice>& notices) {
    for (const Notice& notice : notices)
        prompts_.messageBox(loadMessage(notice.messageId));
    return !notices.empty();
}

void CPwmConfig::finish(PwmClose close) {
    if (close == PwmClose::StaysOpen)
        return;
    committed_ = close == PwmClose::Committed;
    if (committed_)
        accept();
    else
        reject();
}

void CPwmConfig::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter is handled here and not passed to QDialog, whose own handling could click a
            // default button. If reading fails, the typed texts stay in the fields.
            event->accept();
            std::vector<Notice> notices;
            const PwmClose close = enterInPwm(form_, text(width_), text(period_), notices);
            showNotices(notices);
            finish(close);
            return;
        }
        case Qt::Key_Escape:
            event->accept();
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace merix::pulse
