// The eight function lists of the I/O dialog: their items in every layout, the position tables
// that map a list position to a function code and back, the layout rules and the rules that grey
// a list. Every list state is derived from the record's codes; nothing here holds state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "config/function_codes.h"
#include "config/module_config.h"

namespace merix::io {

// The eight lists, inputs A..D first, then OUT0..OUT3.
enum class ModeList : uint8_t { InputA, InputB, InputC, InputD, Out0, Out1, Out2, Out3 };

inline constexpr std::array<ModeList, 8> kModeLists{
    ModeList::InputA, ModeList::InputB, ModeList::InputC, ModeList::InputD,
    ModeList::Out0,   ModeList::Out1,   ModeList::Out2,   ModeList::Out3};

constexpr bool isOutputList(ModeList list) {
    return static_cast<int>(list) >= 4;
}
// k of inputMode[k] or outputMode[k].
constexpr int fieldIndex(ModeList list) {
    return static_cast<int>(list) % 4;
}
constexpr ModeList inputList(int k) {
    return static_cast<ModeList>(k);
}
constexpr ModeList outputList(int k) {
    return static_cast<ModeList>(4 + k);
}

// Control id of each list box in dialog 129, and the list of a control id.
int listControlId(ModeList list);
std::optional<ModeList> listOfControl(int controlId);

// The layouts a list can show. A, B, OUT1 and OUT3 have only their Full layout.
enum class Layout : uint8_t {
    Full,
    WithoutCounters,    // input C while OUT0 is a pulse output
    WithoutQuadrature,  // input C while OUT2 is a pulse output
    WithoutCounter,     // input D while OUT2 is a pulse output
    WithoutPulse,       // OUT0 or OUT2 while an input counts on the channel's hardware
};

// One item: the message id of its text and the code it stands for.
struct ListItem {
    int messageId;
    uint32_t code;
};

// The layouts of a list, in the column order of its position table (Full first).
std::span<const Layout> layoutsOf(ModeList list);
// The items of a list in a layout, in list order; empty for a layout the list does not have.
std::span<const ListItem> layoutItems(ModeList list, Layout layout);

// Position table of a list: one row per code (0..5 for inputs, 0..4 for outputs), holding the
// code's position in each layout column, 0 where the layout does not offer it.
struct PositionRow {
    uint32_t code = 0;
    std::array<int, 3> positions{};
    bool operator==(const PositionRow&) const = default;
};
std::vector<PositionRow> positionTable(ModeList list);

// Position of `code` in the layout; 0 (the item "未 分 配") when the layout does not offer it.
int positionOfCode(ModeList list, Layout layout, uint32_t code);
// Code of the item at `position`; none for a position the layout does not have.
std::optional<uint32_t> codeAtPosition(ModeList list, Layout layout, int position);

// The code the record holds for the list's input or output.
uint32_t recordCode(const PersistentConfig& config, ModeList list);
void storeCode(PersistentConfig& config, ModeList list, uint32_t code);
// The code the rules and panels work with: the record's code, or 0 for a code the list never
// offers (a hand-edited file). The record itself keeps what it holds until the user picks.
uint32_t effectiveCode(const PersistentConfig& config, ModeList list);

// The layout rules, on the effective codes.
Layout layoutInForce(const PersistentConfig& config, ModeList list);
// A list is greyed while its partner takes its hardware: B beside quadrature A, D beside
// quadrature C, OUT1 beside pulse channel 1, OUT3 beside pulse channel 2.
bool listEnabled(const PersistentConfig& config, ModeList list);

// Everything a list box shows for the record.
struct ListView {
    Layout layout = Layout::Full;
    std::span<const ListItem> items;
    int selected = 0;
    bool enabled = true;
};
ListView listView(const PersistentConfig& config, ModeList list);

}  // namespace merix::io
