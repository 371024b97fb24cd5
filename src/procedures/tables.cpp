// The fixed tables of the main window: slot list entries, series texts, slot table columns and
// the function field texts.
#include <string>

#include "procedures/procedures.h"

namespace merix {

std::string slotEntryText(int slot) {
    return " --Base0 Slot" + std::to_string(slot) + "--";
}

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
            return 1038;
        case 122:
            return 1039;
        case 124:
            return 1040;
        case 85:
            return 1041;
        case 87:
            return 1042;
        default:
            return std::nullopt;
    }
}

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
            return 1011;  // "输入模式发送失败！"
        case BlockContent::outputModes:
            return 1012;
        case BlockContent::filterWord:
            return 1013 + block.index;  // A/B, C/D
        case BlockContent::counterBlock:
            return 1015 + block.index;  // "InputA发送失败!" .. "InputD发送失败!"
        case BlockContent::pulseBlock:
            return block.index == 0 ? 1019 : 1021;
        case BlockContent::pwmTimeBase:
        case BlockContent::pwmTiming:
            return 1020;  // "PWM设置有误！", either channel
        case BlockContent::segmentTable:
            return 1022;
        case BlockContent::endCode:
            return 1023;  // "结束码错误！"
    }
    return 1011;
}

std::array<std::optional<int>, 8> functionLabelMessages(const PersistentConfig& cfg) {
    constexpr int kSingle = 1046, kQuadrature = 1047, kPlainIn = 1048, kInterrupt = 1049,
                  kReset = 1050, kPulse = 1051, kMatch = 1052, kPwm = 1053, kPlainOut = 1139;
    std::array<std::optional<int>, 8> ids{};
    for (int pair = 0; pair < 2; ++pair) {
        const int first = 2 * pair, second = first + 1;
        switch (cfg.inputMode[first]) {
            case 0:
                ids[first] = msg::kUnassigned;
                break;
            case 1:
                ids[first] = kSingle;
                break;
            case 2:
                ids[first] = kQuadrature;
                break;
            case 3:
                ids[first] = kPlainIn;
                break;
            default:
                break;
        }
        if (cfg.inputMode[first] == 2) {
            ids[second] = msg::kUnassigned;  // the partner input counts with it
            continue;
        }
        switch (cfg.inputMode[second]) {
            case 0:
                ids[second] = msg::kUnassigned;
                break;
            case 1:
                ids[second] = kSingle;
                break;
            case 3:
                ids[second] = kPlainIn;
                break;
            case 4:
                ids[second] = kInterrupt;
                break;
            case 5:
                if (second == 3)
                    ids[second] = kReset;
                break;
            default:
                break;
        }
    }
    for (int out = 0; out < 4; ++out) {
        const bool channel = out % 2 == 0;  // OUT0 and OUT2 can drive a pulse or PWM channel
        std::optional<int>& id = ids[4 + out];
        switch (cfg.outputMode[out]) {
            case 0:
                id = msg::kUnassigned;
                break;
            case 1:
                if (channel)
                    id = kPulse;
                break;
            case 2:
                id = kMatch;
                break;
            case 3:
                id = kPlainOut;
                break;
            case 4:
                if (channel)
                    id = kPwm;
                break;
            default:
                break;
        }
    }
    return ids;
}

}  // namespace merix
