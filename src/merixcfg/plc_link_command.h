// `merixcfg plc` through the communication server (Qt): only a build with Qt has it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "link/link_description.h"
#include "link/link_plc_access.h"
#include "merixcfg/commands.h"
#include "merixcfg/plc_command.h"

class QCoreApplication;

namespace merix::cli {

// The program's PlcAccess, with the link a connection opens chosen by the command line.
class CommandLinePlcAccess : public LinkPlcAccess, public PlcServer {
  public:
    uint32_t openConnection() override {
        link::ServerLink* serverLink = this->serverLink();
        if (!serverLink || !serverLink->IsConnected())
            return 0;
        const uint32_t id = serverLink->OpenConnection(0, option_);
        return id == link::kNoReply ? 0 : id;
    }
    void selectLink(uint32_t option) override { option_ = option; }

    std::optional<std::vector<link::LinkDescription>> links() override;

  private:
    // A bound on the list, should a server answer every number.
    static constexpr uint32_t kMostLinks = 4096;
    uint32_t option_ = 0;
};

// Makes sure a Qt application object lives while it does (the link waits for replies in local
// event loops): a QGuiApplication on the offscreen platform when `gui`, for fonts and painting.
class CommandLineApplication {
  public:
    explicit CommandLineApplication(bool gui = false);
    ~CommandLineApplication();
    CommandLineApplication(const CommandLineApplication&) = delete;
    CommandLineApplication& operator=(const CommandLineApplication&) = delete;

  private:
    std::unique_ptr<QCoreApplication> app_;
};

// runPlcOn through the communication server, started when it is absent, in the language of the
// program's settings.
int runPlc(CommandContext& context);

// `merixcfg report`: the commissioning report of a file as PDF or HTML (command_report.cpp).
int runReport(CommandContext& context);

}  // namespace merix::cli
