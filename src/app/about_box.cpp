/*
 * Builds the About dialog from a stored template, fills in the version label, lets its buttons
 * close it and paints a banner picture on its background.
 */
#include "app/about_box.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

#include "app/text_service.h"
#include "mainwindow/dialog_builder.h"
#include "mainwindow/pictures.h"
#include "resources/ids.h"

namespace merix {

QString aboutVersionText(const std::array<uint16_t, 4>& version) {
    QString text = QString::fromStdString(loadMessage(1000));
    // The message is a printf pattern with four %d; anything else in it stays as written.
    for (uint16_t part : version) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        // With fewer than four %d the remaining parts are dropped: version {4, 1, 0, 2} in
        // "V%d.%d" gives "V4.1".
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(part));
    }
    return text;
}

AboutBox::AboutBox(const std::array<uint16_t, 4>& version, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    const ui::DialogTemplate& dialogTemplate = *ui::findDialogTemplate(dialog_id::kAbout);
    ui::buildDialog(*this, dialogTemplate);
    ui::localizeDialog(*this, dialog_id::kAbout);
    // Set after localizeDialog, so the version replaces whatever text localizing gave this label.
    if (auto* label = ui::control<QLabel>(*this, kAboutVersionControl))
        label->setText(aboutVersionText(version));
    for (const ui::ControlTemplate& c : dialogTemplate.controls) {
        if (auto* button = ui::control<QAbstractButton>(*this, c.id))
            connect(button, &QAbstractButton::clicked, this, &QDialog::accept);
    }
}

void AboutBox::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the banner ends up on top of the dialog's own background.
    QDialog::paintEvent(event);
    const QPixmap banner = picture(bitmap_id::kAboutBanner, devicePixelRatioF());
    if (!banner.isNull())
        QPainter(this).drawPixmap(0, 0, banner);
}

}  // namespace merix
