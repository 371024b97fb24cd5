// `merixcfg plc` through the communication server, started when it is absent.
#include <QCoreApplication>
#include <memory>

#include "app/app_paths.h"
#include "app/platform.h"
#include "merixcfg/plc_command.h"
#include "merixcfg/plc_link_command.h"
#include "procedures/link_plc_access.h"

namespace merix::cli {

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
    LinkPlcAccess plc;
    return runPlcOn(context, plc, texts);
}

}  // namespace merix::cli
