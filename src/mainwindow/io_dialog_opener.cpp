/*
 * Builds a new I/O assignment dialog for each opening and blocks until the user closes it.
 */
#include "mainwindow/io_dialog_opener.h"

#include "app/text_service.h"
#include "ioassign/io_assign_dialog.h"

namespace merix {

void IoAssignDialogOpener::openIoDialog(QWidget* owner, ModuleConfig& config, bool online) {
    io::CIOConfig dialog({config, prompts_, textService(), editors_, online}, owner);
    dialog.exec();
}

}  // namespace merix
