// merixcfg diff A B
// The fields in which two configurations differ, as the windows name and show them: a table of
// caption, A's value and B's value (the module's start addresses too when both are .cfg files).
// Exit status as diff(1) has it: 0 equal, 1 different, 2 trouble (usage, a file that does not
// load).
#include <exception>
#include <utility>
#include <vector>

#include "app/app_paths.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "ioassign/field_texts.h"
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

namespace {

int compare(CommandContext& context) {
    if (context.args.size() != 2)
        return usageError(context, "diff", "expects two files A and B (or --defaults)");
    std::vector<ModuleConfig> records;
    for (const std::string& arg : context.args) {
        if (!isDefaults(arg) && isOption(arg))
            return usageError(context, "diff", "unknown option " + arg);
        std::optional<ModuleConfig> config =
            isDefaults(arg) ? startRecord() : loadRecord(context, arg);
        if (!config)
            return kExitUsage;  // the reason is on stderr
        records.push_back(*std::move(config));
    }
    const TextService texts(resolveAppPaths(runningProgramPath()).languagePath);
    const io::FieldTextSource source = io::fieldTextsOf(texts);
    std::vector<io::ShownDifference> differing =
        io::shownDifferences(records[0], records[1], source);
    const auto isBinary = [](const std::string& arg) {
        return !isDefaults(arg) && configFileFormat(arg) == ConfigFileFormat::binary;
    };
    if (isBinary(context.args[0]) && isBinary(context.args[1])) {
        for (io::ShownDifference& d :
             io::startAddressDifferences(records[0].slotBase, records[1].slotBase, source))
            differing.push_back(std::move(d));
    }
    if (differing.empty())
        return kExitOk;
    context.out << io::differencesTable(differing, context.args[0], context.args[1], source);
    return kExitFailure;
}

}  // namespace

int runDiff(CommandContext& context) {
    // Status 1 means "different": a failure on the way must not look like one.
    try {
        return compare(context);
    } catch (const std::exception& e) {
        context.err << "merixcfg diff: failed: " << e.what() << '\n';
        return kExitUsage;
    }
}

}  // namespace merix::cli
