/*
 * Lends a dialog to another window for the length of its modal run.
 */
#include "controls/modal.h"

namespace merix {

int execOver(QDialog& dialog, QWidget* owner) {
    QWidget* const home = dialog.parentWidget();
    const Qt::WindowFlags flags = dialog.windowFlags();
    // setParent without flags would make the dialog an embedded child, so the saved window flags
    // go along both ways.
    if (owner && owner != home)
        dialog.setParent(owner, flags);
    const int result = dialog.exec();
    if (dialog.parentWidget() != home)
        dialog.setParent(home, flags);
    return result;
}

}  // namespace merix
