// merixcfg history [--last N] [--details]
// The user's history of writes and reads (the program's and merixcfg's): one row per transfer,
// oldest first, as a table of time, link, PLC name, slot, start address, operation and result;
// --details adds the fields each one changed under its row.
#include <algorithm>

#include "app/app_paths.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "commissioning/history.h"
#include "ioassign/field_texts.h"
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

int runHistory(CommandContext& context) {
    std::size_t last = 0;  // 0: all
    bool details = false;
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        if (arg == "--details") {
            details = true;
        } else if (arg == "--last" && i + 1 < context.args.size()) {
            const std::string& value = context.args[++i];
            if (value.empty() || value.size() > 6 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                std::stoul(value) == 0)
                return usageError(context, "history", "bad count '" + value + "' (1, 2, ...)");
            last = std::stoul(value);
        } else {
            return usageError(context, "history", "unexpected argument '" + arg + "'");
        }
    }
    const std::filesystem::path path = history::historyPath();
    std::string reason;
    const std::optional<history::HistoryFile> file = history::readHistory(path, &reason);
    if (!file)
        return fileError(context, path, reason);
    if (file->unreadable > 0) {
        context.err << "merixcfg history: " << path.string() << ": " << file->unreadable
                    << " line(s) are no entry and were skipped\n";
    }
    const TextService texts(resolveAppPaths(runningProgramPath()).languagePath);
    const io::FieldTextSource source = io::fieldTextsOf(texts);
    const std::vector<history::HistoryEntry>& entries = file->entries;
    const std::size_t first = last && entries.size() > last ? entries.size() - last : 0;

    std::vector<std::vector<std::string>> rows{history::historyHeading(source)};
    std::vector<std::vector<std::string>> detailLines(1);
    for (std::size_t i = first; i < entries.size(); ++i) {
        rows.push_back(history::historyRow(entries[i], source));
        detailLines.push_back(history::historyChanges(entries[i], source));
    }
    if (!details) {
        context.out << io::formatTable(rows);
        return kExitOk;
    }
    // The table's lines, each entry followed by its changes, indented.
    const std::string table = io::formatTable(rows);
    std::size_t row = 0, at = 0;
    std::string text;
    while (at < table.size()) {
        const std::size_t end = table.find('\n', at);
        text += table.substr(at, end - at + 1);
        for (const std::string& line : detailLines[row])
            text += "    " + line + '\n';
        at = end + 1;
        ++row;
    }
    context.out << text;
    return kExitOk;
}

}  // namespace merix::cli
