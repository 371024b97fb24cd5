/*
 * Converts the outcome of a finished transfer into a history entry and hands it to a
 * HistoryWriter. transferEnded asks the host for the place, lets entryOf fill the entry, adds the
 * time and reports a failed addition through the callback.
 */
#include "commissioning/history_recorder.h"

#include "config/edit_values.h"
#include "procedures/procedures.h"

namespace merix::history {

HistoryEntry entryOf(const TransferOutcome& outcome, const TransferPlace& place,
                     const io::FieldTextSource& texts) {
    HistoryEntry entry;
    entry.link = place.link;
    entry.plcName = place.plcName;
    // An unknown type code leaves the series empty.
    if (const std::optional<int> series = seriesMessage(outcome.plcTypeCode))
        entry.series = texts.message(*series);
    entry.slot = outcome.slot;
    if (outcome.slot >= 0)
        entry.startAddress = octal_edit::setValue(outcome.startAddress);
    entry.operation = outcome.kind == TransferKind::write ? "write" : "read";
    entry.ok = outcome.ok;
    entry.failure = outcome.failure;
    entry.differencesKnown = outcome.beforeKnown;
    // Without a known earlier copy the list stays empty, and historyChanges shows the notice
    // instead.
    if (outcome.beforeKnown)
        entry.differences = io::shownDifferences(outcome.before, outcome.after, texts);
    return entry;
}

void HistoryRecorder::transferEnded(const TransferOutcome& outcome) {
    // An empty std::function would throw when called, so both callbacks are tested first.
    HistoryEntry entry = entryOf(outcome, place_ ? place_() : TransferPlace{}, texts_);
    entry.time = utcNow();
    std::string reason;
    if (!writer_.append(entry, &reason) && onError_)
        onError_(writer_.path().string() + ": " + reason);
}

}  // namespace merix::history
