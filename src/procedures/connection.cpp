// Connecting to the server and the PLC: the start-up sequence, "选择连接", PLC detection and the
// slot scan.
#include "procedures/procedures.h"

namespace merix {

bool Procedures::startupConnect() {
    // A new attempt replaces whatever link the last one left: nothing stays connected behind it.
    host_.stopStatusTimer();
    plc_.release();
    session_.connectionId = 0;
    session_.pollRegistered = false;
    cfg_.online = 0;

    if (!plc_.connect()) {
        showConnectionError();
        // Without a PLC connection the commands behind these buttons cannot run.
        setButtons({control::kRefresh, control::kWrite, control::kRead}, false);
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
    if (detectPlcType() != 0 || scanSlots() != 0) {
        showConnectionError();
        showRunModeDialog();
        return false;
    }
    showConnected();
    readModule();
    cfg_.online = 1;
    registerPoll();
    host_.startStatusTimer(kStatusPeriodMs);
    return true;
}

bool Procedures::selectConnection() {
    const uint32_t id = plc_.openConnection();
    if (id == 0)
        return false;
    // From here on the PLC is asked: no tick may show the old connection meanwhile.
    host_.stopStatusTimer();
    host_.setEnabled(control::kRefresh, true);
    session_.connectionId = id;
    plc_.attach(id);
    if (readPlcMode() != 0 || detectPlcType() != 0 || scanSlots() != 0) {
        cfg_.online = 0;  // the off-line display follows; no tick may bring the buttons back
        showConnectionError();
        showRunModeDialog();
        return false;
    }
    showConnected();
    readModule();
    cfg_.online = 1;
    setButtons({control::kWrite, control::kRead, control::kRefresh}, true);
    // The poll list of an earlier start-up stays; a start-up that failed before it left none,
    // and without one every tick would report a silent PLC.
    if (!session_.pollRegistered)
        registerPoll();
    host_.startStatusTimer(kStatusPeriodMs);
    return true;
}

int Procedures::detectPlcType() {
    std::array<uint8_t, 1> typeCode{};
    if (transferOne(false, area::kSystem, 15, 1, typeCode, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kTypeReadFailed));
        return -1;
    }
    std::array<uint8_t, 1> one{1};
    if (transferOne(true, area::kSystem, 1088, 1, one, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kSpdWriteFailed));
        return -1;
    }
    std::array<uint8_t, 24> cpuInfo{};
    if (transferOne(false, area::kSystem, 1089, 24, cpuInfo, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kCpuInfoFailed));
        return -1;
    }
    if (const std::optional<int> series = seriesMessage(typeCode[0])) {
        host_.setText(control::kSeries, text(*series));
        const ConnectionName name = plc_.connectionName(session_.connectionId);
        if (name.result != 0)
            host_.setText(control::kConnectionName, name.text);
        cfg_.plcTypeCode = typeCode[0];
    }
    return 0;
}

int Procedures::scanSlots() {
    std::array<uint8_t, 10> table{};
    if (transferOne(false, area::kSystem, 358, 5, table, transfer_flag::kBusy) != 0) {
        showStatus(text(msg::kTypeReadFailed));
        return -1;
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
        host_.setSlotList({}, -1);
        return -1;
    }
    host_.setSlotList(entries, 0);
    cfg_.curSlot = session_.slotList.front();
    enableCurrentSlotEdit();
    return 0;
}

void Procedures::refreshInfo() {
    host_.stopStatusTimer();
    setButtons({control::kWrite, control::kRead, control::kConfigureIo, control::kRefresh}, false);
    session_.slotList.clear();
    host_.setSlotList({}, -1);
    scanSlots();
    if (cfg_.curSlot >= 0 && cfg_.curSlot <= 3) {
        session_.curBase = cfg_.slotBase[cfg_.curSlot];
        enableConnectionButtons();
    } else {
        showStatus(text(msg::kUnknownModule));
        setButtons({control::kWrite, control::kRead, control::kConfigureIo}, false);
        session_.slotList.clear();
        host_.setSlotList({}, -1);
    }
    host_.startStatusTimer(kStatusPeriodMs);
}

void Procedures::closeConnectionCommand() {
    if (cfg_.online)
        plc_.closeConnection(session_.connectionId);
}

void Procedures::releaseLink() {
    if (plc_.hasLink() && (session_.connectionId == 0 || !plc_.hasPlcConnection())) {
        plc_.release();
    }
}

}  // namespace merix
