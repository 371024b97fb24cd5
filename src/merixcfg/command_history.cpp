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
#include "resources/message_ids.h"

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

    std::vector<std::vector<std::string>> rows{
        {source.message(msg::kHistoryTime), source.message(msg::kHistoryLink),
         source.message(msg::kHistoryPlcName), source.message(msg::kHistorySlot),
         source.message(msg::kHistoryStartAddress), source.message(msg::kHistoryOperation),
         source.message(msg::kHistoryResult)}};
    std::vector<std::vector<std::string>> detailLines(1);
    for (std::size_t i = first; i < entries.size(); ++i) {
        const history::HistoryEntry& e = entries[i];
        rows.push_back(
            {e.time, e.link.empty() ? "-" : e.link, e.plcName.empty() ? "-" : e.plcName,
             e.slot >= 0 ? std::to_string(e.slot) : "-",
             e.startAddress.empty() ? "-" : "R" + e.startAddress,
             source.message(e.operation == "write" ? msg::kHistoryWrite : msg::kHistoryRead),
             e.ok ? source.message(msg::kHistoryDone)
                  : io::withValues(source.message(msg::kHistoryFailed), {e.failure})});
        std::vector<std::string> lines;
        if (!e.differencesKnown)
            lines.push_back(source.message(msg::kEarlierCopyUnknown));
        for (const io::ShownDifference& d : e.differences)
            lines.push_back(
                io::withValues(source.message(msg::kChangeLine), {d.caption, d.valueA, d.valueB}));
        detailLines.push_back(std::move(lines));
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
