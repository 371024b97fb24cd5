// The fixed tables of the main window: slot list entries, series texts, slot table columns and
// the function field texts.
#include <string>

#include "config/edit_values.h"
#include "procedures/procedures.h"

namespace merix {

// The entry is also the key slotOfEntry compares with, so both directions change together when a
// space or dash changes here. The number is not range checked: 4 gives an entry that slotOfEntry
// answers with -1.
std::string slotEntryText(int slot) {
    return " --Base0 Slot" + std::to_string(slot) + "--";
}

// Rebuilds each of the four entries and compares the whole text, leading space included; "Slot2"
// alone gives -1.
int slotOfEntry(const std::string& entry) {
    for (int slot = 0; slot < 4; ++slot) {
        if (entry == slotEntryText(slot))
            return slot;
    }
    return -1;
}

std::optional<int> seriesMessage(uint16_t plcTypeCode) {
    switch (plcTypeCode) {
        case 90:
            return msg::kSeries90;
        case 122:
            return msg::kSeries122;
        case 124:
            return msg::kSeries124;
        case 85:
            return msg::kSeries85;
        case 87:
            return msg::kSeries87;
        default:
            return std::nullopt;
    }
}

// The pair's first member is the table byte, the second the slot. Slots count up from the family's
// first one, so the result is already in slot order.
std::vector<std::pair<int, int>> scannedSlots(uint16_t plcTypeCode) {
    std::vector<std::pair<int, int>> columns;
    if (const std::optional<PlcFamily> family = plcFamily(plcTypeCode)) {
        for (int slot = family->firstSlot; slot < family->firstSlot + PlcFamily::kSlots; ++slot)
            columns.emplace_back(family->tableByteOf(slot), slot);
    }
    return columns;
}

int writeFailureMessage(const WriteBlock& block) {
    // Without a default branch, a compiler can warn when a new BlockContent has no message; the
    // return after the switch serves only values outside the enumeration.
    switch (block.content) {
        case BlockContent::inputModes:
            return msg::kInputModeSendFailed;
        case BlockContent::outputModes:
            return msg::kOutputModeSendFailed;
        case BlockContent::filterWord:
            return block.index == 0 ? msg::kFilterAbSendFailed : msg::kFilterCdSendFailed;
        case BlockContent::counterBlock: {
            constexpr std::array<int, 4> kInput{msg::kInputASendFailed, msg::kInputBSendFailed,
                                                msg::kInputCSendFailed, msg::kInputDSendFailed};
            // The remainder keeps the lookup inside the array whatever the index is: 1 names input
            // B, and so would 5.
            return kInput[static_cast<std::size_t>(block.index) % kInput.size()];
        }
        case BlockContent::pulseBlock:
            return block.index == 0 ? msg::kPulse1SendFailed : msg::kPulse2SendFailed;
        case BlockContent::pwmTimeBase:
        case BlockContent::pwmTiming:
            return msg::kPwmSendFailed;  // either channel
        case BlockContent::segmentTable:
            return msg::kSegmentsSendFailed;
        case BlockContent::endCode:
            return msg::kEndCodeFailed;
    }
    return msg::kInputModeSendFailed;
}

std::string writtenBlocksText(const MessageLookup& messages, const WriteProgress& progress) {
    return withArguments(messages(msg::kBlocksWritten),
                         {std::to_string(progress.written), std::to_string(progress.total)});
}

// Marks are handled one argument at a time, each wherever it occurs: "%1/%2" with 3 and 9 becomes
// "3/9". An argument whose mark is absent is dropped.
std::string withArguments(std::string text, std::initializer_list<std::string> arguments) {
    int number = 1;
    for (const std::string& argument : arguments) {
        const std::string mark = "%" + std::to_string(number++);
        // The search resumes behind the inserted text; otherwise an argument containing its own
        // mark would be found and replaced without end.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + argument.size()))
            text.replace(at, mark.size(), argument);
    }
    return text;
}

// Both blocks are half-open ranges: equal bases overlap, while bases exactly kImageWords apart
// only touch and do not. The sums are computed wider than 16 bits, so a block near 65535 does not
// wrap round to 0.
bool blocksOverlap(uint16_t firstBase, uint16_t secondBase) {
    return firstBase < secondBase + kImageWords && secondBase < firstBase + kImageWords;
}

std::optional<int> overlappingSlot(const ModuleConfig& config, int slot, uint16_t base) {
    const std::optional<PlcFamily> family = plcFamily(config.plcTypeCode);
    if (!family)
        return std::nullopt;
    for (int other = family->firstSlot; other < family->firstSlot + PlcFamily::kSlots; ++other) {
        // slotBaseRead, not slotBase: what counts is where the other modules read their images
        // now, not an address edited but not yet written.
        const uint16_t otherBase = config.slotBaseRead[other];
        // The slot's own present block is left out, so its address may move by less than a block.
        // With several overlaps the lowest slot is named.
        if (other != slot && otherBase != 0 && blocksOverlap(base, otherBase))
            return other;
    }
    return std::nullopt;
}

std::string startAddressOverlapText(const MessageLookup& messages, uint16_t base, int otherSlot,
                                    uint16_t otherBase) {
    // The end shown is the block's last word, hence the minus 1, and both ends are octal like the
    // start address edits: 1664 appears as R3200.
    const auto range = [](uint16_t start) {
        return "R" + octal_edit::setValue(start) + "~R" +
               octal_edit::setValue(static_cast<uint16_t>(start + kImageWords - 1));
    };
    return withArguments(messages(msg::kStartAddressOverlap),
                         {range(base), std::to_string(otherSlot), range(otherBase)});
}

std::array<std::optional<int>, 8> functionLabelMessages(const PersistentConfig& cfg) {
    using namespace msg;
    // All eight start empty, so a mode without a text below leaves its field unchanged.
    std::array<std::optional<int>, 8> ids{};
    // Inputs go in pairs, A with B and C with D, because the first one's mode can decide the
    // second one's text.
    for (int pair = 0; pair < 2; ++pair) {
        const int first = 2 * pair, second = first + 1;
        switch (cfg.inputMode[first]) {
            case 0:
                ids[first] = msg::kUnassigned;
                break;
            case 1:
                ids[first] = kSinglePhaseCounter;
                break;
            case 2:
                ids[first] = kQuadratureCounter;
                break;
            case 3:
                ids[first] = kPlainInput;
                break;
            default:
                break;
        }
        // Modes 2, 3, 1, 0 for A to D give quadrature counter, unassigned, single-phase counter,
        // unassigned: B's own mode 3 is not looked at.
        if (cfg.inputMode[first] == 2) {
            ids[second] = msg::kUnassigned;  // the partner input counts with it
            continue;
        }
        switch (cfg.inputMode[second]) {
            case 0:
                ids[second] = msg::kUnassigned;
                break;
            case 1:
                ids[second] = kSinglePhaseCounter;
                break;
            case 3:
                ids[second] = kPlainInput;
                break;
            case 4:
                ids[second] = kInterruptInput;
                break;
            case 5:
                // Only input D has a text for mode 5; on B the field stays as it is.
                if (second == 3)
                    ids[second] = kCounterResetInput;
                break;
            default:
                break;
        }
    }
    for (int out = 0; out < 4; ++out) {
        const bool channel = out % 2 == 0;  // OUT0 and OUT2 can drive a pulse or PWM channel
        // Outputs follow the four inputs, so OUT2 fills entry 6.
        std::optional<int>& id = ids[4 + out];
        switch (cfg.outputMode[out]) {
            case 0:
                id = msg::kUnassigned;
                break;
            case 1:
                if (channel)
                    id = kPulseOutput;
                break;
            case 2:
                id = kMatchOutput;
                break;
            case 3:
                id = kPlainOutput;
                break;
            case 4:
                if (channel)
                    id = kPwmOutput;
                break;
            default:
                break;
        }
    }
    return ids;
}

}  // namespace merix
