/*
 * Opens the pulse or PWM dialog for a channel after marking that channel enabled in the shared
 * record; the dialogs' edit calls take no channel number.
 */
#include "pulse/dialog_channel_editors.h"

namespace merix::pulse {

namespace {

bool validChannel(int channel) {
    return channel == 0 || channel == 1;
}

}  // namespace

DialogChannelEditors::DialogChannelEditors(ModuleConfig& config, Prompts& prompts)
    : config_(config), pulse_(config, prompts), pwm_(config, prompts) {}

bool DialogChannelEditors::editPulse(int channel, QWidget* owner) {
    if (!validChannel(channel))
        return false;
    // Set before the dialog opens, and left set whatever edit returns.
    config_.pulseChanEnabled[channel] = 1;
    return pulse_.edit(owner);
}

bool DialogChannelEditors::editPwm(int channel, QWidget* owner) {
    if (!validChannel(channel))
        return false;
    config_.pwmChanEnabled[channel] = 1;
    return pwm_.edit(owner);
}

}  // namespace merix::pulse
