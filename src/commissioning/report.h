// The commissioning report: the configuration of one slot as a document a technician signs.
// This is its content, as captions and shown values; report_export.h lays it out as HTML and
// PDF with the motion previews drawn.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/module_config.h"
#include "ioassign/field_texts.h"

namespace merix::report {

struct Row {
    std::string caption;
    std::string value;
    bool operator==(const Row&) const = default;
};

// Where the configuration stands: what the PLC said when the report was made, or nothing of it
// when made off-line from a file.
struct PlcFacts {
    std::string link;     // the server's link number, empty when the server chose
    std::string plcName;  // the connection name
    uint16_t plcTypeCode = 0;
    // The PLC's copy of the slot, read when the report was made.
    PersistentConfig plcCopy;
};

struct ReportInput {
    PersistentConfig config;
    int slot = -1;  // -1: none known
    std::optional<uint16_t> startAddress;
    std::optional<PlcFacts> plc;  // none: off-line
    std::string source;           // the configuration file's name
    std::string time;             // when the report was made, as it is printed
};

struct Report {
    std::string title;
    std::vector<Row> header;         // link, PLC type and name, slot, start address, file, time
    std::vector<Row> assignment;     // the eight function fields
    std::vector<Row> parameters;     // every other field
    std::vector<int> pulseChannels;  // 0 for channel 1 (OUT0), 1 for channel 2 (OUT2)
    Row consistency;                 // "相同", "不同" or "未与PLC比较（离线）"
    std::vector<io::ShownDifference> differences;  // record, then the PLC's copy
    std::string signature;                         // "调试人员签字"
    std::string date;                              // "日期"
};

Report buildReport(const ReportInput& input, const io::FieldTextSource& texts);

}  // namespace merix::report
