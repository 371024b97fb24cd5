// How a user reads a configuration field: its caption and its value as the windows show them.
// "inputMode[1]" with code 1 reads "IN:1" and "单相计数通道2"; a digit-coded speed reads as its
// decimal number; a mode reads as the item its list shows. The one home of this mapping, for the
// window's list of differences and for merixcfg (show, the write check).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/module_config.h"

namespace merix {
class TextService;
}

namespace merix::io {

// Where the texts come from: messages by id, and a dialog control's caption (the language
// file's, else the template's).
struct FieldTextSource {
    std::function<std::string(int messageId)> message;
    std::function<std::string(int dialogId, int controlId)> caption;
};

// The texts of `texts` (which must outlive the source), captions falling back to the templates'.
FieldTextSource fieldTextsOf(const TextService& texts);

// The caption: the main window's caption of the input or output the field belongs to ("IN:2",
// "OUT:0" for pulse and PWM channel 1, "OUT:2" for channel 2), then the caption of the control
// that edits it, without its colon ("IN:2 滤波时间", "OUT:0 启动速度", "OUT:2 速度设定 3段").
std::string fieldCaption(const ConfigField& field, const FieldTextSource& texts);

// The value of `field` in `config` as its control shows it: function codes and modes as their
// list item, digit-coded values as the edit shows them (decimal, "---" for no value), filter
// times with their unit, plain numbers in decimal. A code no list offers reads as its number.
std::string shownFieldValue(const ConfigField& field, const PersistentConfig& config,
                            const FieldTextSource& texts);

// The list item that a function code or mode field's value stands for; none for a number field
// and for a code its list does not offer.
std::optional<std::string> codeMeaning(const ConfigField& field, const PersistentConfig& config,
                                       const FieldTextSource& texts);

struct ShownDifference {
    std::string caption;
    std::string valueA;
    std::string valueB;
    bool operator==(const ShownDifference&) const = default;
};

// The fields that differ between a and b, in declaration order, as a user reads them.
std::vector<ShownDifference> shownDifferences(const PersistentConfig& a, const PersistentConfig& b,
                                              const FieldTextSource& texts);

// The module's start addresses that differ, by slot, as the main window shows them:
// "模块起始地址 Slot1", "R3400", "R3500".
std::vector<ShownDifference> startAddressDifferences(const std::array<uint16_t, 4>& a,
                                                     const std::array<uint16_t, 4>& b,
                                                     const FieldTextSource& texts);

// A message format with %1, %2, ... replaced by `values` in the style of QString::arg (a % with
// no value of its number stays as it is).
std::string withValues(std::string_view format, const std::vector<std::string>& values);

// One difference as a line of text, message 1285: "IN:1 单相计数通道2 ≠ 未 分 配".
std::string differenceLine(const ShownDifference& difference, const FieldTextSource& texts);

// The columns a text takes on a terminal: East Asian wide and full-width characters count two,
// every other character one (UTF-8).
std::size_t displayWidth(std::string_view utf8);

// Rows of cells as a text table: the first row is the heading, columns separated by two spaces
// and padded to the widest cell by display width, the last column unpadded, one line per row.
std::string formatTable(const std::vector<std::vector<std::string>>& rows);

// The differences as a caption-and-value table under the heading "参数", `headingA`, `headingB`.
std::string differencesTable(const std::vector<ShownDifference>& differences,
                             const std::string& headingA, const std::string& headingB,
                             const FieldTextSource& texts);

}  // namespace merix::io
