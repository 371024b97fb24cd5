// The seam through which the main window opens the I/O assignment dialog, so that tests can put
// a double in its place.
#pragma once

#include <QPointer>
#include <QWidget>

#include "config/module_config.h"

namespace merix {

class Prompts;

namespace io {
class ChannelEditors;
class CIOConfig;
}  // namespace io

class IoDialogOpener {
  public:
    virtual ~IoDialogOpener() = default;
    // Runs the I/O assignment dialog modally over `owner`; it edits `config` in place. While
    // `online`, the dialog marks what differs from the configuration last transferred.
    virtual void openIoDialog(QWidget* owner, ModuleConfig& config, bool online) = 0;
    // Makes ahead of the first opening over `owner` (as the user comes to its button) what that
    // opening would make; the record stays as it is. Nothing where making it is cheap.
    virtual void prepare(QWidget* /*owner*/, ModuleConfig& /*config*/) {}
};

// The I/O assignment dialog (CIOConfig); its messages go to `prompts`, and a pulse or PWM pick
// opens the channel's editor through `editors` (none: nothing opens). The dialog is made at the
// first opening (or ahead of it, by prepare) and kept, hidden, for the next ones over the same
// owner and record: each opening starts again from the record, without building the controls and
// the window again.
class IoAssignDialogOpener : public IoDialogOpener {
  public:
    explicit IoAssignDialogOpener(Prompts& prompts, io::ChannelEditors* editors = nullptr)
        : prompts_(prompts), editors_(editors) {}
    ~IoAssignDialogOpener() override;

    void openIoDialog(QWidget* owner, ModuleConfig& config, bool online) override;
    void prepare(QWidget* owner, ModuleConfig& config) override;

  private:
    Prompts& prompts_;
    io::ChannelEditors* editors_;
    // Its owner deletes it with itself; one without an owner goes with the opener.
    QPointer<io::CIOConfig> dialog_;
};

}  // namespace merix
