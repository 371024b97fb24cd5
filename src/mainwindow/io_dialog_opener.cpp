#include "mainwindow/io_dialog_opener.h"

#include "app/text_service.h"
#include "controls/modal.h"
#include "ioassign/io_assign_dialog.h"

namespace merix {

IoAssignDialogOpener::~IoAssignDialogOpener() {
    delete dialog_.data();
}

// Made now, the dialog applies the opening's rules to the record, as an opening does: the record
// is put back at once, and the first opening starts again from it, as every later one does. What
// its first showing makes is made too.
void IoAssignDialogOpener::prepare(QWidget* owner, ModuleConfig& config) {
    if (dialog_)
        return;
    const ModuleConfig before = config;
    dialog_ = new io::CIOConfig({config, prompts_, textService(), editors_, false}, owner);
    config = before;
    prepareFirstShow(*dialog_);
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
