/*
 * Opens the pulse or PWM dialog for output channel 0 or 1 over the window in front, after marking
 * the channel in the shared record; other channels are refused with the record unchanged.
 */
#include "pulse/dialog_channel_editors.h"

#include <QApplication>

namespace merix::pulse {

namespace {

QWidget* ownerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool validChannel(int channel) {
    return channel == 0 || channel == 1;
}

}  // namespace

DialogChannelEditors::DialogChannelEditors(ModuleConfig& config, Prompts& prompts)
    : config_(config), pulse_(config, prompts), pwm_(config, prompts) {}

bool DialogChannelEditors::editPulse(int channel) {
    if (!validChannel(channel))
        return false;
    // The dialog is handed no channel number, so the flag must be set first.
    config_.pulseChanEnabled[channel] = 1;
    return pulse_.edit(ownerWindow());
}

bool DialogChannelEditors::editPwm(int channel) {
    if (!validChannel(channel))
        return false;
    config_.pwmChanEnabled[channel] = 1;
    return pwm_.edit(ownerWindow());
}

}  // namespace merix::pulse
