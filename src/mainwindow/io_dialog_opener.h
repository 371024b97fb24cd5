// The seam through which the main window opens the I/O assignment dialog, so that the dialog
// itself can be plugged in without touching the window.
#pragma once

#include <QWidget>

#include "config/module_config.h"

namespace merix {

class IoDialogOpener {
  public:
    virtual ~IoDialogOpener() = default;
    // Runs the I/O assignment dialog modally over `owner`; it edits `config` in place.
    virtual void openIoDialog(QWidget* owner, ModuleConfig& config) = 0;
};

// Until the I/O assignment dialog has its editors: the dialog built from its template, closed by
// its OK or Cancel button, changing nothing.
class TemplateIoDialogOpener : public IoDialogOpener {
  public:
    void openIoDialog(QWidget* owner, ModuleConfig& config) override;
};

}  // namespace merix
