// The window's clock and queue as the procedures use them: timer 1 of the status display and the
// start-up sequence posted to run once the current command has returned.
#pragma once

namespace merix {

class Scheduler {
  public:
    virtual ~Scheduler() = default;

    // One single-shot timer; its timeout runs pollTick.
    virtual void startStatusTimer(int periodMs) = 0;
    virtual void stopStatusTimer() = 0;
    // Runs startupConnect once the current command has returned (a queued call, never inside it).
    virtual void postStartupConnect() = 0;
};

}  // namespace merix
