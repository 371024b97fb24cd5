// The editors the I/O dialog opens for an output channel: the pulse profile dialog and the PWM
// dialog, each one object for the whole run, over the program's record and prompts.
#pragma once

#include "ioassign/channel_editors.h"
#include "pulse/pulse_dialog.h"
#include "pulse/pwm_dialog.h"

namespace merix::pulse {

class DialogChannelEditors : public io::ChannelEditors {
  public:
    DialogChannelEditors(ModuleConfig& config, Prompts& prompts);

    // Each editor opens over `owner`, the dialog that asks for it (the I/O dialog). `channel` is
    // 0 or 1; its flag is set again, so the editor edits the channel asked for.
    bool editPulse(int channel, QWidget* owner) override;
    bool editPwm(int channel, QWidget* owner) override;

    // The first openings' own work (pictures, fonts), done while no editor is open.
    void prepareFirstOpenings() { pulse_.prepareFirstOpening(); }

    CPulse& pulseDialog() { return pulse_; }
    CPwmConfig& pwmDialog() { return pwm_; }

  private:
    ModuleConfig& config_;
    CPulse pulse_;
    CPwmConfig pwm_;
};

}  // namespace merix::pulse
