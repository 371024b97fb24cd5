// merixcfg show FILE | --defaults [--raw]
// Each value as a user reads it: numbers in decimal, codes and modes with the item their list
// shows (in the language the settings choose); --raw prints the stored numbers as they are
// (digit-coded words in hexadecimal).
#include <vector>

#include "app/app_paths.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

int runShow(CommandContext& context) {
    std::vector<std::string> args;
    bool raw = false;
    for (const std::string& arg : context.args) {
        if (arg == "--raw")
            raw = true;
        else
            args.push_back(arg);
    }
    if (args.size() != 1)
        return usageError(context, "show", "expects one FILE or --defaults");
    const std::string& arg = args[0];
    if (!isDefaults(arg) && isOption(arg))
        return usageError(context, "show", "unknown option " + arg);
    std::optional<ModuleConfig> config = isDefaults(arg) ? startRecord() : loadRecord(context, arg);
    if (!config)
        return kExitFailure;
    const bool withSlotBases =
        !isDefaults(arg) && configFileFormat(arg) == ConfigFileFormat::binary;
    if (raw) {
        printRecord(context.out, *config, withSlotBases);
    } else {
        const TextService texts(resolveAppPaths(runningProgramPath()).languagePath);
        printShownRecord(context.out, *config, withSlotBases, texts);
    }
    return kExitOk;
}

}  // namespace merix::cli
