// merixcfg convert IN OUT
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

// OUT's extension is checked before IN is read, and OUT is not written until IN has loaded, so a
// bad input leaves an existing OUT as it was.
int runConvert(CommandContext& context) {
    if (context.args.size() != 2)
        return usageError(context, "convert", "expects IN and OUT");
    for (const std::string& arg : context.args) {
        if (isOption(arg))
            return usageError(context, "convert", "unknown option " + arg);
    }
    const std::filesystem::path in = context.args[0], out = context.args[1];
    if (!configFileFormat(out)) {
        // This result is made by hand just to obtain the usual reason text for an unknown
        // extension.
        return fileError(context, out,
                         ConfigFileResult{ConfigFileError::unknownExtension, {}}.reason());
    }
    std::optional<ModuleConfig> config = loadRecord(context, in);
    if (!config)
        return kExitFailure;
    if (const ConfigFileResult saved = saveConfigFile(*config, out); !saved) {
        return fileError(context, out, saved.reason());
    }
    return kExitOk;
}

}  // namespace merix::cli
