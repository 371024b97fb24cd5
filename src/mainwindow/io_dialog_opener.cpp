#include "mainwindow/io_dialog_opener.h"

#include <QAbstractButton>
#include <QDialog>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "resources/ids.h"

namespace merix {

void TemplateIoDialogOpener::openIoDialog(QWidget* owner, ModuleConfig& config) {
    (void)config;
    const ui::DialogTemplate* dialogTemplate = ui::findDialogTemplate(dialog_id::kIoAssign);
    if (!dialogTemplate)
        return;
    QDialog dialog(owner);
    dialog.setObjectName("CIOConfig");
    ui::buildDialog(dialog, *dialogTemplate);
    ui::localizeDialog(dialog, dialog_id::kIoAssign, textService());
    if (auto* ok = ui::control<QAbstractButton>(dialog, control::io::kOk))
        QObject::connect(ok, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = ui::control<QAbstractButton>(dialog, control::io::kCancel))
        QObject::connect(cancel, &QAbstractButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

}  // namespace merix
