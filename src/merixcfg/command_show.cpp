// merixcfg show FILE | --defaults
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

int runShow(CommandContext& context) {
    if (context.args.size() != 1)
        return usageError(context, "show", "expects one FILE or --defaults");
    const std::string& arg = context.args[0];
    // Must come before the option test, because "--defaults" also starts with a dash and would be
    // refused there.
    if (isDefaults(arg)) {
        printRecord(context.out, startRecord(), false);
        return kExitOk;
    }
    if (isOption(arg))
        return usageError(context, "show", "unknown option " + arg);
    const std::optional<ModuleConfig> config = loadRecord(context, arg);
    if (!config)
        return kExitFailure;
    // Slot addresses are added for a binary file. For other formats they would merely be the start
    // values.
    printRecord(context.out, *config, configFileFormat(arg) == ConfigFileFormat::binary);
    return kExitOk;
}

}  // namespace merix::cli
