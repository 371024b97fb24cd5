// A record, an in-memory PLC, a recording window and scripted prompts wired to one Procedures
// object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/message_table.h"
#include "procedures/procedures.h"
#include "support/fake_plc.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"

namespace merix::test {

// Texts stand for their ids here, so that a test sees which message was meant.
inline std::string T(int id) {
    return "#" + std::to_string(id);
}

// The lookup of the procedures under test: every id they show must have a built-in text.
inline std::string shownText(int id) {
    EXPECT_FALSE(builtInMessage(id).empty()) << "message " << id << " has no built-in text";
    return T(id);
}

class ProceduresTest : public ::testing::Test {
  protected:
    ProceduresTest() : proc(cfg, plc, window, prompts, window, shownText) {
        prompts.acceptAnyPause();
        prompts.onShown = [this](const std::string& entry) { window.events.push_back(entry); };
    }

    // A connected session on slot `slot` of a PLC of `typeCode`, as after a start-up, with the
    // logs cleared.
    void connectTo(uint8_t typeCode, bool running, int slot, uint16_t base) {
        plc.setPlc(typeCode, running, {});
        cfg.plcTypeCode = typeCode;
        cfg.curSlot = slot;
        cfg.slotBase[slot] = base;
        cfg.slotBaseRead = cfg.slotBase;
        proc.session().pointerWordsKnown = true;
        proc.session().online = true;
        plc.connect();
        plc.attach(7);
        proc.session().connectionId = 7;
        proc.session().curBase = base;
        plc.calls.clear();
        window.clear();
    }

    std::vector<uint32_t> writeOffsets(uint16_t base) const {
        std::vector<uint32_t> offsets;
        for (const auto& t : plc.registerWrites())
            offsets.push_back(t.address - base);
        return offsets;
    }

    ModuleConfig cfg;
    FakePlc plc;
    RecordingWindow window;
    ScriptedPrompts prompts;
    Procedures proc;
};

}  // namespace merix::test
