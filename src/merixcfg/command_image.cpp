// merixcfg image FILE | --defaults [--running]
#include <cstdio>

#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"
#include "transfer/module_image.h"

namespace merix::cli {

int runImage(CommandContext& context) {
    std::optional<std::string> file;
    bool running = false;
    for (const std::string& arg : context.args) {
        if (arg == "--running") {
            // May stand before or after the input, since the loop accepts arguments in either
            // order.
            running = true;
        } else if (isOption(arg) && !isDefaults(arg)) {
            // "--defaults" passes this test and is stored as the input below, so it cannot be
            // combined with a FILE.
            return usageError(context, "image", "unknown option " + arg);
        } else if (file) {
            return usageError(context, "image", "expects one FILE or --defaults");
        } else {
            file = arg;
        }
    }
    if (!file)
        return usageError(context, "image", "expects FILE or --defaults");

    std::optional<ModuleConfig> config =
        isDefaults(*file) ? startRecord() : loadRecord(context, *file);
    if (!config)
        return kExitFailure;

    std::string text;
    // Each block becomes one line: the offset in decimal, then the words as four hex digits.
    // Offset 16 with the words 1 and 255 gives "16 0001 00ff".
    for (const WriteBlock& block : planWriteBlocks(*config, running)) {
        text += std::to_string(block.offset);
        for (const uint16_t word : block.words) {
            // A blank, four digits and the closing zero need six characters.
            char hex[8];
            std::snprintf(hex, sizeof hex, " %04x", static_cast<unsigned>(word));
            text += hex;
        }
        text += '\n';
    }
    context.out << text;
    return kExitOk;
}

}  // namespace merix::cli
