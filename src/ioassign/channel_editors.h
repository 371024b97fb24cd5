// The seam through which the I/O dialog opens the editor of one output channel when the user
// picks a pulse or PWM function for it. The program gives the pulse profile dialog and the PWM
// dialog; tests give a scripted double.
#pragma once

#include <QtGlobal>

QT_FORWARD_DECLARE_CLASS(QWidget)

namespace merix::io {

class ChannelEditors {
  public:
    virtual ~ChannelEditors() = default;

    // Opens the pulse profile editor modally over `owner` (the dialog that asks) for `channel`
    // (0 for OUT0, 1 for OUT2) and returns once it is closed; its channel flag
    // (ModuleConfig::pulseChanEnabled) is already set. True when the editor committed.
    virtual bool editPulse(int channel, QWidget* owner) = 0;

    // The same for the PWM editor (ModuleConfig::pwmChanEnabled).
    virtual bool editPwm(int channel, QWidget* owner) = 0;

    // Makes the editors ready ahead of their first use where making them takes a while; the I/O
    // dialog asks once it is on screen, while the user reads it.
    virtual void prepare() {}
};

}  // namespace merix::io
