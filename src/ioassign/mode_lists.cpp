/*
 * Turns the function codes of a configuration record into what eight list boxes show, and turns a
 * picked position back into a code. Constant item tables, one per list and layout, are the base:
 * an item's index is its position in the box. listView first asks layoutInForce which table
 * applies, then looks the effective code up in that table and adds the enabled flag. Layouts and
 * flags are worked out afresh from the codes of other channels, so storing one code can change
 * several lists, whose views must then be built again.
 */
#include "ioassign/mode_lists.h"

#include <algorithm>

#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::io {

namespace {

// The parameter types of the two helpers keep an output mode out of an input table and the
// reverse, although both tables store plain numbers.
constexpr uint32_t in(InputMode m) {
    return toCode(m);
}
constexpr uint32_t out(OutputMode m) {
    return toCode(m);
}
using IM = InputMode;
using OM = OutputMode;

// Row order matters, because a position is an index into the table. SinglePhaseCounter is position
// 1 here but position 2 in kListB, so positions cannot be carried from one list to another.
constexpr ListItem kListA[] = {{msg::kUnassigned, in(IM::Unassigned)},
                               {msg::kItemSinglePhase1, in(IM::SinglePhaseCounter)},
                               {msg::kItemQuadrature1, in(IM::QuadratureCounter)},
                               {msg::kPlainInput, in(IM::PlainInput)}};
constexpr ListItem kListB[] = {{msg::kUnassigned, in(IM::Unassigned)},
                               {msg::kPlainInput, in(IM::PlainInput)},
                               {msg::kItemSinglePhase2, in(IM::SinglePhaseCounter)},
                               {msg::kItemInterruptPulse1, in(IM::InterruptInput)}};
// The three tables for this list hold PlainInput at positions 3, 1 and 2, so a position means
// something only together with its layout.
constexpr ListItem kListCFull[] = {{msg::kUnassigned, in(IM::Unassigned)},
                                   {msg::kItemSinglePhase3, in(IM::SinglePhaseCounter)},
                                   {msg::kItemQuadrature2, in(IM::QuadratureCounter)},
                                   {msg::kPlainInput, in(IM::PlainInput)}};
constexpr ListItem kListCWithoutCounters[] = {{msg::kUnassigned, in(IM::Unassigned)},
                                              {msg::kPlainInput, in(IM::PlainInput)}};
constexpr ListItem kListCWithoutQuadrature[] = {
    {msg::kUnassigned, in(IM::Unassigned)},
    {msg::kItemSinglePhase3, in(IM::SinglePhaseCounter)},
    {msg::kPlainInput, in(IM::PlainInput)}};
// Dropping the counter item moves the later ones up: InterruptInput goes from 3 to 2 and
// CounterResetInput from 4 to 3.
constexpr ListItem kListDFull[] = {{msg::kUnassigned, in(IM::Unassigned)},
                                   {msg::kPlainInput, in(IM::PlainInput)},
                                   {msg::kItemSinglePhase4, in(IM::SinglePhaseCounter)},
                                   {msg::kItemInterruptPulse2, in(IM::InterruptInput)},
                                   {msg::kItemCounterReset, in(IM::CounterResetInput)}};
constexpr ListItem kListDWithoutCounter[] = {{msg::kUnassigned, in(IM::Unassigned)},
                                             {msg::kPlainInput, in(IM::PlainInput)},
                                             {msg::kItemInterruptPulse2, in(IM::InterruptInput)},
                                             {msg::kItemCounterReset, in(IM::CounterResetInput)}};
// Without the pulse item, MatchOutput moves from 3 to 2 and PwmOutput from 4 to 3; the two Out2
// tables follow the same pattern.
constexpr ListItem kListOut0Full[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                      {msg::kItemPulseOutput1, out(OM::PulseOutput)},
                                      {msg::kPlainOutput, out(OM::PlainOutput)},
                                      {msg::kItemMatchOut0, out(OM::MatchOutput)},
                                      {msg::kPwmOutput, out(OM::PwmOutput)}};
constexpr ListItem kListOut0WithoutPulse[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                              {msg::kPlainOutput, out(OM::PlainOutput)},
                                              {msg::kItemMatchOut0, out(OM::MatchOutput)},
                                              {msg::kPwmOutput, out(OM::PwmOutput)}};
constexpr ListItem kListOut1[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                  {msg::kPlainOutput, out(OM::PlainOutput)},
                                  {msg::kItemMatchOut1, out(OM::MatchOutput)}};
constexpr ListItem kListOut2Full[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                      {msg::kItemPulseOutput2, out(OM::PulseOutput)},
                                      {msg::kPlainOutput, out(OM::PlainOutput)},
                                      {msg::kItemMatchOut2, out(OM::MatchOutput)},
                                      {msg::kPwmOutput, out(OM::PwmOutput)}};
constexpr ListItem kListOut2WithoutPulse[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                              {msg::kPlainOutput, out(OM::PlainOutput)},
                                              {msg::kItemMatchOut2, out(OM::MatchOutput)},
                                              {msg::kPwmOutput, out(OM::PwmOutput)}};
constexpr ListItem kListOut3[] = {{msg::kUnassigned, out(OM::Unassigned)},
                                  {msg::kPlainOutput, out(OM::PlainOutput)},
                                  {msg::kItemMatchOut3, out(OM::MatchOutput)}};

constexpr Layout kOnlyLayout[] = {Layout::Full};
// These three entries fill PositionRow::positions exactly. A fourth layout would need that array
// enlarged first, or positionTable would write past its end.
constexpr Layout kLayoutsC[] = {Layout::Full, Layout::WithoutCounters, Layout::WithoutQuadrature};
constexpr Layout kLayoutsD[] = {Layout::Full, Layout::WithoutCounter};
constexpr Layout kLayoutsPulseOutputs[] = {Layout::Full, Layout::WithoutPulse};

// In the order of ModeList.
constexpr std::array<int, 8> kListControlIds{
    control::io::kInputLists[0],  control::io::kInputLists[1],  control::io::kInputLists[2],
    control::io::kInputLists[3],  control::io::kOutputLists[0], control::io::kOutputLists[1],
    control::io::kOutputLists[2], control::io::kOutputLists[3]};

uint32_t effectiveInput(const PersistentConfig& c, int k) {
    return effectiveCode(c, inputList(k));
}
// Here k counts within the outputs: 2 becomes list number 6, which is Out2.
uint32_t effectiveOutput(const PersistentConfig& c, int k) {
    return effectiveCode(c, outputList(k));
}

}  // namespace

// The enumerator is used as an unchecked array index, so the argument must be one of the eight
// declared lists.
int listControlId(ModeList list) {
    return kListControlIds[static_cast<int>(list)];
}

// The index of the match is the list's number: kOutputLists[1] stands at index 5, which is Out1.
// An id outside the table gives no list, so a caller can use this to filter control events.
std::optional<ModeList> listOfControl(int controlId) {
    const auto it = std::find(kListControlIds.begin(), kListControlIds.end(), controlId);
    if (it == kListControlIds.end())
        return std::nullopt;
    return static_cast<ModeList>(it - kListControlIds.begin());
}

// The returned span views constant arrays of this unit, so it stays valid for the whole run.
std::span<const Layout> layoutsOf(ModeList list) {
    switch (list) {
        case ModeList::InputC:
            return kLayoutsC;
        case ModeList::InputD:
            return kLayoutsD;
        case ModeList::Out0:
        case ModeList::Out2:
            return kLayoutsPulseOutputs;
        default:
            return kOnlyLayout;
    }
}

std::span<const ListItem> layoutItems(ModeList list, Layout layout) {
    switch (list) {
        case ModeList::InputA:
            return layout == Layout::Full ? std::span<const ListItem>(kListA)
                                          : std::span<const ListItem>{};
        case ModeList::InputB:
            return layout == Layout::Full ? std::span<const ListItem>(kListB)
                                          : std::span<const ListItem>{};
        case ModeList::InputC:
            if (layout == Layout::Full)
                return kListCFull;
            if (layout == Layout::WithoutCounters)
                return kListCWithoutCounters;
            if (layout == Layout::WithoutQuadrature)
                return kListCWithoutQuadrature;
            // A layout that belongs to another list gives an empty span; positionOfCode then
            // answers 0 and codeAtPosition answers nothing.
            return {};
        case ModeList::InputD:
            if (layout == Layout::Full)
                return kListDFull;
            if (layout == Layout::WithoutCounter)
                return kListDWithoutCounter;
            return {};
        case ModeList::Out0:
            if (layout == Layout::Full)
                return kListOut0Full;
            if (layout == Layout::WithoutPulse)
                return kListOut0WithoutPulse;
            return {};
        case ModeList::Out1:
            return layout == Layout::Full ? std::span<const ListItem>(kListOut1)
                                          : std::span<const ListItem>{};
        case ModeList::Out2:
            if (layout == Layout::Full)
                return kListOut2Full;
            if (layout == Layout::WithoutPulse)
                return kListOut2WithoutPulse;
            return {};
        case ModeList::Out3:
            return layout == Layout::Full ? std::span<const ListItem>(kListOut3)
                                          : std::span<const ListItem>{};
    }
    return {};
}

std::vector<PositionRow> positionTable(ModeList list) {
    // The bounds cover codes 0 to 4 for outputs and 0 to 5 for inputs. A mode with a higher code
    // would be left out of the table until they are raised.
    const uint32_t codes = isOutputList(list) ? 5 : 6;
    const std::span<const Layout> layouts = layoutsOf(list);
    std::vector<PositionRow> table;
    for (uint32_t code = 0; code < codes; ++code) {
        PositionRow row{code, {}};
        // Columns past the list's own layouts keep their initial 0. For InputD the InterruptInput
        // row becomes 3, 2, 0: Full, WithoutCounter and one unused column.
        for (std::size_t column = 0; column < layouts.size(); ++column)
            row.positions[column] = positionOfCode(list, layouts[column], code);
        table.push_back(row);
    }
    return table;
}

int positionOfCode(ModeList list, Layout layout, uint32_t code) {
    const std::span<const ListItem> items = layoutItems(list, layout);
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const ListItem& i) { return i.code == code; });
    // A missing code and a match on the first item both give 0, which works as a fallback because
    // every table starts with the unassigned item. A caller that must tell the two apart has to
    // compare the code itself.
    return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

std::optional<uint32_t> codeAtPosition(ModeList list, Layout layout, int position) {
    const std::span<const ListItem> items = layoutItems(list, layout);
    // A negative position, as a list box without a selection may report, is rejected before the
    // cast to an unsigned type.
    if (position < 0 || static_cast<std::size_t>(position) >= items.size())
        return std::nullopt;
    return items[position].code;
}

// fieldIndex folds the list number to 0..3, so Out2, number 6, reads outputMode[2].
uint32_t recordCode(const PersistentConfig& config, ModeList list) {
    const int k = fieldIndex(list);
    return isOutputList(list) ? config.outputMode[k] : config.inputMode[k];
}

// The code is written unchecked and no other channel is adjusted. A conflict with another
// channel's code shows up later, through layoutInForce and listEnabled.
void storeCode(PersistentConfig& config, ModeList list, uint32_t code) {
    const int k = fieldIndex(list);
    (isOutputList(list) ? config.outputMode[k] : config.inputMode[k]) = code;
}

uint32_t effectiveCode(const PersistentConfig& config, ModeList list) {
    const int k = fieldIndex(list);
    const uint32_t code = recordCode(config, list);
    // The test takes only the channel and its own code. A code that merely clashes with another
    // channel therefore still counts as effective here, and the layout rules deal with the clash.
    const bool taken = isOutputList(list) ? outputTakesCode(k, code) : inputTakesCode(k, code);
    return taken ? code : 0;
}

// The rules work in both directions: an input that counts removes the pulse item from an output,
// and a pulse output removes counter items from an input. If a record holds a counter on C and a
// pulse on Out0, both lists lose that item and both show position 0, while the record keeps both
// codes.
Layout layoutInForce(const PersistentConfig& c, ModeList list) {
    const uint32_t inC = effectiveInput(c, 2);
    const uint32_t inD = effectiveInput(c, 3);
    switch (list) {
        case ModeList::InputC:
            // Out0 is tested first because its layout is the narrower one: it drops the quadrature
            // item as well, so it also covers the case where both outputs are pulse outputs.
            if (effectiveOutput(c, 0) == kPulseOutput)
                return Layout::WithoutCounters;
            if (effectiveOutput(c, 2) == kPulseOutput)
                return Layout::WithoutQuadrature;
            return Layout::Full;
        case ModeList::InputD:
            return effectiveOutput(c, 2) == kPulseOutput ? Layout::WithoutCounter : Layout::Full;
        case ModeList::Out0:
            // Either kind of counter on C blocks the pulse on Out0, whereas Out2 below is blocked
            // by a quadrature counter on C or a single-phase counter on D.
            return inC == kSinglePhaseCounter || inC == kQuadratureCounter ? Layout::WithoutPulse
                                                                           : Layout::Full;
        case ModeList::Out2:
            return inC == kQuadratureCounter || inD == kSinglePhaseCounter ? Layout::WithoutPulse
                                                                           : Layout::Full;
        default:
            return Layout::Full;
    }
}

// The flag does not touch the stored code or the layout, so a greyed list still reports its items
// and selection.
bool listEnabled(const PersistentConfig& c, ModeList list) {
    switch (list) {
        case ModeList::InputB:
            return effectiveInput(c, 0) != kQuadratureCounter;
        case ModeList::InputD:
            return effectiveInput(c, 2) != kQuadratureCounter;
        case ModeList::Out1:
            return effectiveOutput(c, 0) != kPulseOutput;
        case ModeList::Out3:
            return effectiveOutput(c, 2) != kPulseOutput;
        default:
            return true;
    }
}

ListView listView(const PersistentConfig& config, ModeList list) {
    ListView view;
    view.layout = layoutInForce(config, list);
    view.items = layoutItems(list, view.layout);
    // The lookup has to use the layout just chosen. For a PlainInput code on C the selection is 3
    // under Full but 1 under WithoutCounters.
    view.selected = positionOfCode(list, view.layout, effectiveCode(config, list));
    view.enabled = listEnabled(config, list);
    return view;
}

}  // namespace merix::io
