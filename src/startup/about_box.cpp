/*
 * Builds the About box from its template, translates it, then puts the version text into the label
 * and lets the OK button accept the dialog.
 */
#include "startup/about_box.h"

#include <QAbstractButton>
#include <QLabel>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix {

QString aboutVersionText(const std::array<uint16_t, 4>& version) {
    QString text = QString::fromStdString(loadMessage(msg::kAboutVersion));
    // The message is a printf pattern with four %d; anything else in it stays as written.
    for (uint16_t part : version) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        // Replaces the leftmost %d still left, so parts 1, 0, 0, 6 fill the places in order.
        // Digits never form a new %d, so searching from the start again is harmless.
        text.replace(at, 2, QString::number(part));
    }
    return text;
}

AboutBox::AboutBox(const std::array<uint16_t, 4>& version, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    const ui::DialogTemplate& dialogTemplate = *ui::findDialogTemplate(dialog_id::kAbout);
    ui::buildDialog(*this, dialogTemplate);
    ui::localizeDialog(*this, dialog_id::kAbout, textService());
    // Comes after building and localizing, so the filled-in version is the text set last.
    if (auto* label = ui::control<QLabel>(*this, control::about::kVersion))
        label->setText(aboutVersionText(version));
    if (auto* ok = ui::control<QAbstractButton>(*this, control::about::kOk))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

}  // namespace merix
