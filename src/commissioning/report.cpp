/*
 * Collects the content of a commissioning report as captions and shown values, with no layout. The
 * header comes first, then the configuration fields split into two tables, the pulse channels and
 * the comparison with the PLC. Without PLC facts the report is still complete: dashes fill their
 * header rows and the comparison is marked as not made.
 */
#include "commissioning/report.h"

#include "config/config_fields.h"
#include "config/edit_values.h"
#include "config/function_codes.h"
#include "procedures/procedures.h"
#include "resources/message_ids.h"

namespace merix::report {

namespace {

// The table a field lands in depends on its name's prefix, so renaming a field in the
// configuration can move it.
bool isFunctionField(const ConfigField& field) {
    return field.name.starts_with("inputMode") || field.name.starts_with("outputMode");
}

}  // namespace

Report buildReport(const ReportInput& input, const io::FieldTextSource& texts) {
    Report report;
    report.title = texts.message(msg::kReportTitle);
    const auto add = [&](int messageId, std::string value) {
        report.header.push_back({texts.message(messageId), std::move(value)});
    };
    if (input.plc) {
        add(msg::kHistoryLink, input.plc->link.empty() ? "-" : input.plc->link);
        const std::optional<int> series = seriesMessage(input.plc->plcTypeCode);
        // A type code without a known series is shown as its number, so the row still tells
        // something.
        add(msg::kReportPlcType,
            series ? texts.message(*series) : std::to_string(input.plc->plcTypeCode));
        add(msg::kHistoryPlcName, input.plc->plcName);
    } else {
        add(msg::kHistoryLink, "-");
        add(msg::kReportPlcType, "-");
        add(msg::kHistoryPlcName, "-");
    }
    add(msg::kHistorySlot, input.slot >= 0 ? "Slot" + std::to_string(input.slot) : "-");
    add(msg::kHistoryStartAddress,
        input.startAddress ? "R" + octal_edit::setValue(*input.startAddress) : "-");
    add(msg::kPlanFile, input.source);
    add(msg::kHistoryTime, input.time);

    for (const ConfigField& field : configFields()) {
        Row row{io::fieldCaption(field, texts), io::shownFieldValue(field, input.config, texts)};
        (isFunctionField(field) ? report.assignment : report.parameters).push_back(row);
    }
    for (int channel = 0; channel < 2; ++channel) {
        // Channels 0 and 1 look at outputs 0 and 2, the even entries of outputMode.
        if (input.config.outputMode[2 * channel] == kPulseOutput)
            report.pulseChannels.push_back(channel);
    }

    report.consistency.caption = texts.message(msg::kReportConsistency);
    if (input.plc) {
        // The record is the first argument, so valueA is the record's value and valueB the PLC's;
        // the headings in reportHtml rely on this order.
        report.differences = io::shownDifferences(input.config, input.plc->plcCopy, texts);
        report.consistency.value =
            texts.message(report.differences.empty() ? msg::kSame : msg::kDiffers);
    } else {
        report.consistency.value = texts.message(msg::kReportNotCompared);
    }
    report.signature = texts.message(msg::kReportSignature);
    report.date = texts.message(msg::kReportDate);
    return report;
}

}  // namespace merix::report
