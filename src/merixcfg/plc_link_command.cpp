// `merixcfg plc` through the communication server, started when it is absent.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "app/app_paths.h"
#include "app/platform.h"
#include "commissioning/history.h"
#include "link/link_description.h"
#include "link/link_plc_access.h"
#include "link/messages.h"
#include "merixcfg/plc_command.h"
#include "merixcfg/plc_link_command.h"
#include "merixcfg/plc_write_all.h"

namespace merix::cli {

std::optional<std::vector<link::LinkDescription>> CommandLinePlcAccess::links() {
    // Every way out releases the server link, so listing leaves nothing open for the command that
    // follows.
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
        // A missing reply drops the partial list, since callers would take a shortened one for all
        // the links there are.
        if (!result) {
            release();
            return std::nullopt;
        }
        if (*result == 0)
            break;
        std::optional<link::LinkDescription> link = link::ParseLinkDescription(text.text);
        // An unreadable description still takes its place. Skipping link 2 would turn link 3 into
        // element 1 and so give it the wrong number.
        if (!link)
            link = link::LinkDescription{0, "?", false, text.text};
        links.push_back(*std::move(link));
    }
    release();
    return links;
}

CommandLineApplication::CommandLineApplication(bool gui) {
    // Qt allows one application object at a time; an existing one is used and app_ stays empty, so
    // it is not destroyed here.
    if (QCoreApplication::instance())
        return;
    // Static, because Qt keeps referring to argc and argv for as long as the application lives.
    static int argc = 1;
    static char name[] = "merixcfg";
    static char* argv[] = {name, nullptr};
    if (gui) {
        // A command line never shows a window: fonts and painting without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
}

CommandLineApplication::~CommandLineApplication() = default;

int runPlc(CommandContext& context) {
    // Declared first and so destroyed last, after `plc`, which needs it for its event loops.
    const CommandLineApplication app;
    const TextService texts(resolveAppPaths(runningProgramPath()).languagePath);
    CommandLinePlcAccess plc;
    // Handled here because runPlcOn's parser would refuse the action.
    if (!context.args.empty() && context.args[0] == "write-all") {
        return runWriteAll(
            context, texts, [&plc] { return plc.links(); },
            QCoreApplication::applicationFilePath());
    }
    return runPlcOn(context, plc, texts, &plc, history::historyPath());
}

}  // namespace merix::cli
