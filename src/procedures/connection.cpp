// Connecting to the server and the PLC: the start-up sequence, "选择连接", PLC detection and the
// slot scan.
#include <algorithm>

#include "procedures/procedures.h"

namespace merix {

namespace {
// What the series and connection name fields show before a PLC is identified.
constexpr const char* kNotIdentified = "....";
}  // namespace

std::string wholeCharacters(std::string_view utf8) {
    // Step back over the continuation bytes of the last character to its lead byte.
    std::size_t lead = utf8.size();
    int continuation = 0;
    while (lead > 0 && continuation < 3 && (static_cast<uint8_t>(utf8[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return std::string(utf8);
    const auto first = static_cast<uint8_t>(utf8[lead - 1]);
    const int needed = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    return std::string(continuation < needed ? utf8.substr(0, lead - 1) : utf8);
}

std::string connectProblemText(const MessageLookup& messages, const ConnectProblem& problem) {
    switch (problem.kind) {
        case ServerProblem::notFound:
            return messages(msg::kServerNotFound);
        case ServerProblem::notStarting:
            return withArguments(messages(msg::kServerNotStarting), {problem.detail});
        case ServerProblem::notAnswering:
            break;
    }
    return withArguments(messages(msg::kServerNotAnswering), {problem.detail});
}

bool Procedures::startupConnect() {
    if (running_) {
        startupOwed_ = true;  // posted again once the running procedure has ended
        return false;
    }
    return exclusive([&] { return startupSteps(); });
}

bool Procedures::startupSteps() {
    // A new attempt replaces whatever link the last one left: nothing stays connected behind it.
    stopTimer();
    plc_.release();
    session_.connectionId = 0;
    session_.pollRegistered = false;
    session_.online = false;

    if (!plc_.connect()) {
        showConnectionError();
        // Without a PLC connection the commands behind these buttons cannot run.
        setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
        const std::string why = connectProblemText(messages_, plc_.connectProblem());
        showStatus(why);
        prompts_.messageBox(why);
        return false;
    }
    session_.connectionId = plc_.openConnection();
    if (session_.connectionId == 0) {
        showConnectionError();
        setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
        showRunModeDialog();
        return false;
    }
    enableConnectionButtons();
    plc_.attach(session_.connectionId);
    if (!detectPlcType() || !scanSlots()) {
        showConnectionError();
        showRunModeDialog();
        return false;
    }
    showConnected();
    readModuleSteps();
    session_.online = true;
    registerPoll();
    startTimer();
    return true;
}

bool Procedures::selectConnection() {
    return exclusive([&] {
        // No server was reached: the whole start-up, with a new attempt to start the server.
        if (!plc_.hasLink())
            return startupSteps();
        // No tick may run inside the wait for a handle, nor show the old connection afterwards.
        stopTimer();
        const uint32_t id = plc_.openConnection();
        if (id == 0) {
            if (session_.online)
                startTimer();  // the window stays as it was
            return false;
        }
        display_.setEnabled(control::kRefresh, true);
        const uint32_t replaced = session_.connectionId;
        session_.connectionId = id;
        plc_.attach(id);
        session_.pollRegistered = false;  // the poll list was the replaced connection's
        // The replaced handle goes, so the server reports the one the window shows.
        if (replaced != 0 && replaced != id)
            plc_.closeConnection(replaced);
        if (!readPlcMode() || !detectPlcType() || !scanSlots()) {
            session_.online = false;  // the off-line display follows; no tick may undo it
            showConnectionError();
            showRunModeDialog();
            return false;
        }
        showConnected();
        readModuleSteps();
        session_.online = true;
        setButtons({control::kWrite, control::kRead, control::kRefresh}, true);
        registerPoll();  // on the new connection, at the slot just read
        startTimer();
        return true;
    });
}

bool Procedures::detectPlcType() {
    std::array<uint8_t, 1> typeCode{};
    if (transferOne(false, area::kSystem, system_byte::kTypeCode, 1, typeCode,
                    transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kTypeReadFailed));
        return false;
    }
    std::array<uint8_t, 1> one{1};
    if (transferOne(true, area::kSystem, system_byte::kCpuInfoRequest, 1, one,
                    transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kSpdWriteFailed));
        return false;
    }
    std::array<uint8_t, system_byte::kCpuInfoBytes> cpuInfo{};
    if (transferOne(false, area::kSystem, system_byte::kCpuInfo, system_byte::kCpuInfoBytes,
                    cpuInfo, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kCpuInfoFailed));
        return false;
    }
    if (const std::optional<int> series = seriesMessage(typeCode[0])) {
        display_.setText(control::kSeries, text(*series));
        const ConnectionName name = plc_.connectionName(session_.connectionId);
        if (name.result != 0)
            display_.setText(control::kConnectionName, wholeCharacters(name.text));
        cfg_.plcTypeCode = typeCode[0];
    } else {
        // An unsupported PLC is not the one before it: as on a first connection to it, no
        // family applies and no slot is chosen, so nothing is scanned, read or written by
        // another family's tables.
        display_.setText(control::kSeries, kNotIdentified);
        display_.setText(control::kConnectionName, kNotIdentified);
        cfg_.plcTypeCode = 0;
        cfg_.curSlot = -1;
    }
    return true;
}

bool Procedures::scanSlots() {
    std::array<uint8_t, system_byte::kSlotTableBytes> table{};
    if (transferOne(false, area::kSystem, system_byte::kSlotTable, system_byte::kSlotTableElements,
                    table, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kTypeReadFailed));
        return false;
    }
    session_.slotList.clear();
    std::vector<std::string> entries;
    for (const auto& [byte, slot] : scannedSlots(cfg_.plcTypeCode)) {
        if (table[byte] != kMerixSlotMark)
            continue;
        session_.slotList.push_back(slot);
        entries.push_back(slotEntryText(slot));
    }
    if (entries.empty()) {
        display_.setSlotList({}, -1);
        return false;
    }
    display_.setSlotList(entries, 0);
    cfg_.curSlot = session_.slotList.front();
    enableCurrentSlotEdit();
    return true;
}

bool Procedures::refreshInfo() {
    return exclusive([&] {
        stopTimer();
        setButtons({control::kWrite, control::kRead, control::kConfigureIo, control::kRefresh},
                   false);
        const int selected = cfg_.curSlot;
        session_.slotList.clear();
        display_.setSlotList({}, -1);
        if (scanSlots())
            keepSelectedSlot(selected);
        const bool found = cfg_.curSlot >= 0 && cfg_.curSlot <= 3;
        if (found) {
            if (!session_.pointerWordsKnown)
                learnPointerWords();
            setCurBase(cfg_.slotBase[cfg_.curSlot]);
            enableConnectionButtons();
        } else {
            showStatus(text(msg::kUnknownModule));
            setButtons({control::kWrite, control::kRead, control::kConfigureIo}, false);
            session_.slotList.clear();
            display_.setSlotList({}, -1);
        }
        startTimer();
        return found;
    });
}

void Procedures::keepSelectedSlot(int slot) {
    const auto at = std::find(session_.slotList.begin(), session_.slotList.end(), slot);
    if (at == session_.slotList.end())
        return;  // the scan chose the first slot; the caller switches to it
    std::vector<std::string> entries;
    for (int listed : session_.slotList)
        entries.push_back(slotEntryText(listed));
    display_.setSlotList(entries, static_cast<int>(at - session_.slotList.begin()));
    cfg_.curSlot = slot;
    enableCurrentSlotEdit();
}

void Procedures::learnPointerWords() {
    const uint16_t readAt = session_.curBase;
    if (!readSlotPointers())
        return;
    // The record came from the fallback address: when the module's block is elsewhere, the
    // record is not what the module holds.
    if (cfg_.slotBase[cfg_.curSlot] != readAt) {
        session_.plcHoldsCopy = false;
        compareWithCopy();
        showConsistencyLabel();
    }
}

bool Procedures::closeConnectionCommand() {
    return exclusive([&] {
        if (!session_.online)
            return false;
        plc_.closeConnection(session_.connectionId);
        return true;
    });
}

bool Procedures::releaseLink() {
    return exclusive([&] {
        if (!plc_.hasLink() || (session_.connectionId != 0 && plc_.hasPlcConnection()))
            return false;
        plc_.release();
        return true;
    });
}

}  // namespace merix
