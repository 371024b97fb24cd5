// `merixcfg plc` through the communication server, started when it is absent.
#include <QCoreApplication>
#include <memory>

#include "app/app_paths.h"
#include "app/platform.h"
#include "link/link_description.h"
#include "link/link_plc_access.h"
#include "link/messages.h"
#include "merixcfg/plc_command.h"
#include "merixcfg/plc_link_command.h"

namespace merix::cli {

namespace {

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

    std::optional<std::vector<link::LinkDescription>> links() override {
        if (!connect()) {
            release();
            return std::nullopt;
        }
        std::vector<link::LinkDescription> links;
        // Request 44 {n, 0} describes link n; the first number without a link ends the list.
        for (uint32_t n = 1; n <= kMostLinks; ++n) {
            ipc::IPCGetStringResp text;
            ipc::IPCSimpleRequest request(link::kDescribeLink, n, 0, &text);
            const std::optional<uint32_t> result = serverLink()->SendSyncMessage(request);
            if (!result) {
                release();
                return std::nullopt;
            }
            if (*result == 0)
                break;
            std::optional<link::LinkDescription> link = link::ParseLinkDescription(text.text);
            if (!link)
                link = link::LinkDescription{0, "?", false, text.text};
            links.push_back(*std::move(link));
        }
        release();
        return links;
    }

  private:
    // A bound on the list, should a server answer every number.
    static constexpr uint32_t kMostLinks = 4096;
    uint32_t option_ = 0;
};

}  // namespace

int runPlc(CommandContext& context) {
    // The link waits for replies in local event loops, which need an application object.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "merixcfg";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const TextService texts(resolveAppPaths(runningProgramPath()).languagePath);
    CommandLinePlcAccess plc;
    return runPlcOn(context, plc, texts, &plc);
}

}  // namespace merix::cli
