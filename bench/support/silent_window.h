// What the benchmarks that run the write procedure share: a window that shows and asks nothing,
// and the configuration whose write sends every image block.
#pragma once

#include <optional>
#include <string>

#include "config/module_config.h"
#include "ui/prompts.h"
#include "ui/remembering_display.h"
#include "ui/scheduler.h"

namespace merix::bench {

// Shows nothing, never waits and has no clock; the run-mode choice is off-line.
class SilentWindow : public RememberingDisplay, public Prompts, public Scheduler {
  public:
    void messageBox(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    RunMode chooseRunMode() override { return RunMode::offline; }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return {}; }
    bool confirmWrite(const WriteComparison&) override { return true; }
    void pause(int) override {}
    void startStatusTimer(int) override {}
    void stopStatusTimer() override {}
    void postStartupConnect() override {}
};

// Both channels multi-segment pulse outputs, every counter in use: every image block, and with
// the PLC in RUN the end code too.
inline ModuleConfig largestConfiguration() {
    ModuleConfig c;
    c.inputMode = {1, 1, 1, 1};
    c.countMode = {1, 1, 1, 1};
    c.outputMode = {1, 0, 1, 0};
    c.pulseMode[0].runMode = 2;
    c.pulseMode[1].runMode = 2;
    c.pulseMode[0].segCount = 7;
    c.pulseMode[1].segCount = 7;
    return c;
}

}  // namespace merix::bench
