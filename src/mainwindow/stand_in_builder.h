// Stand-in for the dialog builder until the controls library lands: plain Qt widgets from a
// template, tagged with their ids. Replaced by controls/dialog_builder.h.
#pragma once

#include <QWidget>

#include "resources/dialog_template.h"

namespace merix::ui {

void buildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate);
QWidget* findControl(const QWidget& dialog, int id);
template <class W>
W* control(const QWidget& dialog, int id) {
    return qobject_cast<W*>(findControl(dialog, id));
}
void localizeDialog(QWidget& dialog, int dialogId);

}  // namespace merix::ui
