#include "mainwindow/io_dialog_opener.h"

#include <QAbstractButton>
#include <QDialog>

#include "mainwindow/dialog_builder.h"
#include "resources/ids.h"

namespace merix {

namespace {
constexpr int kIoOk = 1003;
}

void TemplateIoDialogOpener::openIoDialog(QWidget* owner, ModuleConfig& config) {
    (void)config;
    const ui::DialogTemplate* dialogTemplate = ui::findDialogTemplate(dialog_id::kIoAssign);
    if (!dialogTemplate)
        return;
    QDialog dialog(owner);
    dialog.setObjectName("CIOConfig");
    ui::buildDialog(dialog, *dialogTemplate);
    ui::localizeDialog(dialog, dialog_id::kIoAssign);
    for (const ui::ControlTemplate& c : dialogTemplate->controls) {
        auto* button = ui::control<QAbstractButton>(dialog, c.id);
        if (!button ||
            (c.kind != ui::ControlKind::pushButton && c.kind != ui::ControlKind::defaultButton))
            continue;
        if (c.id == kIoOk || c.kind == ui::ControlKind::defaultButton)
            QObject::connect(button, &QAbstractButton::clicked, &dialog, &QDialog::accept);
        else if (c.text == "取消")
            QObject::connect(button, &QAbstractButton::clicked, &dialog, &QDialog::reject);
    }
    dialog.exec();
}

}  // namespace merix
