#include "mainwindow/io_dialog_opener.h"

#include "app/text_service.h"
#include "ioassign/io_assign_dialog.h"

namespace merix {

IoAssignDialogOpener::~IoAssignDialogOpener() {
    delete dialog_.data();
}

void IoAssignDialogOpener::openIoDialog(QWidget* owner, ModuleConfig& config, bool online) {
    if (dialog_ && (dialog_->parentWidget() != owner || &dialog_->config() != &config))
        delete dialog_.data();
    if (dialog_)
        dialog_->reopen(online);
    else
        dialog_ = new io::CIOConfig({config, prompts_, textService(), editors_, online}, owner);
    dialog_->exec();
}

}  // namespace merix
