// The fixed tables of the main window: slot list entries, series texts, slot table columns and
// the function field texts.
#include <string>

#include "procedures/procedures.h"

namespace merix {

// Slot 2 gives " --Base0 Slot2--", leading space included. The same text goes into the slot list
// and comes back through slotOfEntry, so the format is kept in this one place.
std::string slotEntryText(int slot) {
    return " --Base0 Slot" + std::to_string(slot) + "--";
}

// Finds the slot by building the text of slots 0 to 3 and comparing whole strings, with no parsing
// of the digit. A text that differs in a single space gives -1, which callers must not use as an
// array index.
int slotOfEntry(const std::string& entry) {
    for (int slot = 0; slot < 4; ++slot) {
        if (entry == slotEntryText(slot))
            return slot;
    }
    return -1;
}

// An empty result means that no series text belongs to the code, so a caller must test it before
// looking a message up.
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

// Gives pairs of table byte and slot number in rising slot order. A code of no known family gives
// an empty list.
std::vector<std::pair<int, int>> scannedSlots(uint16_t plcTypeCode) {
    std::vector<std::pair<int, int>> columns;
    if (const std::optional<PlcFamily> family = plcFamily(plcTypeCode)) {
        for (int slot = family->firstSlot; slot < family->firstSlot + PlcFamily::kSlots; ++slot)
            columns.emplace_back(family->tableByteOf(slot), slot);
    }
    return columns;
}

int writeFailureMessage(const WriteBlock& block) {
    switch (block.content) {
        case BlockContent::inputModes:
            return msg::kInputModeSendFailed;
        case BlockContent::outputModes:
            return msg::kOutputModeSendFailed;
        case BlockContent::filterWord:
            // The filter words serve two inputs apiece: index 0 is the A/B word, any other index
            // is reported as C/D.
            return block.index == 0 ? msg::kFilterAbSendFailed : msg::kFilterCdSendFailed;
        case BlockContent::counterBlock: {
            constexpr std::array<int, 4> kInput{msg::kInputASendFailed, msg::kInputBSendFailed,
                                                msg::kInputCSendFailed, msg::kInputDSendFailed};
            // The remainder keeps the lookup inside the four entries whatever the index: 2 gives
            // the input C message, and 5 would give that of input B.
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
    // The switch has no default, so a content value outside its cases ends up here and still
    // yields a message.
    return msg::kInputModeSendFailed;
}

// Entries 0 to 3 belong to the inputs and 4 to 7 to the outputs. An entry stays empty when the
// mode has no meaning at that terminal, so callers must expect gaps.
std::array<std::optional<int>, 8> functionLabelMessages(const PersistentConfig& cfg) {
    using namespace msg;
    std::array<std::optional<int>, 8> ids{};
    for (int pair = 0; pair < 2; ++pair) {
        // Pair 0 covers inputs 0 and 1, pair 1 covers inputs 2 and 3.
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
        if (cfg.inputMode[first] == 2) {
            ids[second] = msg::kUnassigned;  // the partner input counts with it
            continue;
        }
        // Mode 2 has no case here because a quadrature counter is set on the first input of a
        // pair; on the second input it leaves the entry empty.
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
                // Mode 5 is a counter reset on input 3 alone; on input 1 the entry stays empty.
                if (second == 3)
                    ids[second] = kCounterResetInput;
                break;
            default:
                break;
        }
    }
    for (int out = 0; out < 4; ++out) {
        const bool channel = out % 2 == 0;  // OUT0 and OUT2 can drive a pulse or PWM channel
        // OUT2 fills entry 6. Modes 1 and 4 on OUT1 or OUT3 leave their entry empty.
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
