// The comparison before a write: what the user is shown and asked, what is read and written for
// each answer, and where the question sits among the write's refusals.
#include <gtest/gtest.h>

#include "fixture.h"

namespace merix::test {
namespace {

constexpr uint16_t kBase = 1664;  // R3200

class CompareBeforeWriteTest : public ProceduresTest {
  protected:
    // On-line on slot 0 with the option on; `copyKnown`: the record was read from the module.
    void connect(bool running, bool copyKnown) {
        cfg = ModuleConfig{};
        cfg.inputMode[0] = 1;  // a counter: its block carries the preset value
        connectTo(90, running, 0, kBase);
        plc.log.clear();
        proc.setCompareBeforeWrite(true);
        if (copyKnown)
            proc.snapshotConfig();
    }

    // The module of slot 0 holds `config`.
    void moduleHolds(const PersistentConfig& config) {
        for (const WriteBlock& block : planWriteBlocks(config, false)) {
            const auto words = block.words.view();
            for (std::size_t i = 0; i < words.size(); ++i)
                plc.setWord(kBase + block.offset + uint32_t(i), words[i]);
        }
        plc.log.clear();
    }

    std::size_t imageReads() const {
        std::size_t n = 0;
        for (const auto& t : plc.log)
            n += !t.isWrite && t.area == area::kRegister && t.count == kImageWords ? 1 : 0;
        return n;
    }
};

struct RecordingObserver : TransferObserver {
    void transferEnded(const TransferOutcome& outcome) override { outcomes.push_back(outcome); }
    std::vector<TransferOutcome> outcomes;
};

const FieldDifference kPresetEdit{"presetValue[0]", "0x00000077", "0x00000000"};

TEST_F(CompareBeforeWriteTest, OffByDefaultTheWriteAsksNothingEvenWithoutACopy) {
    // The scripted prompts fail on any question or comparison.
    connectTo(90, false, 0, kBase);  // no copy known, option never set
    EXPECT_FALSE(proc.compareBeforeWrite());
    EXPECT_TRUE(proc.writeModule());
    EXPECT_EQ(writeOffsets(kBase), (std::vector<uint32_t>{4, 5, 6, 7, 8, 12, 16, 20}));
}

// The answer decides alone: confirmed, the whole write goes out as without the option;
// cancelled, nothing is sent, the window is usable again and no write is remembered.
TEST_F(CompareBeforeWriteTest, ConfirmWritesEverythingCancelSendsNothing) {
    RecordingObserver observer;
    proc.addTransferObserver(&observer);
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirm" : "cancel");
        observer.outcomes.clear();
        connect(true, true);
        cfg.presetValue[0] = 0x77;
        prompts.expectWriteConfirmation(confirm, std::vector{kPresetEdit});
        EXPECT_EQ(proc.writeModule(), confirm);
        prompts.verify();
        if (confirm) {
            EXPECT_EQ(writeOffsets(kBase), (std::vector<uint32_t>{4, 5, 6, 7, 8, 12, 16, 20, 112}));
            EXPECT_EQ(window.lastStatus(), T(msg::kIdle));
            EXPECT_EQ(cfg.transferredCopy, cfg.persistent());
            EXPECT_EQ(observer.outcomes.size(), 1u);
        } else {
            EXPECT_TRUE(plc.writes().empty());
            EXPECT_EQ(window.lastStatus(), T(msg::kWriteCancelled));
            EXPECT_NE(cfg.transferredCopy, cfg.persistent());
            EXPECT_TRUE(observer.outcomes.empty());
        }
        for (int id : {control::kRefresh, control::kConfigureIo, control::kWrite, control::kRead})
            EXPECT_TRUE(window.isEnabled(id)) << id;
        EXPECT_TRUE(window.timerRunning);
    }
}

TEST_F(CompareBeforeWriteTest, NoDifferencesStillOffersTheWrite) {
    connect(false, true);
    prompts.expectWriteConfirmation(true, std::vector<FieldDifference>{});
    EXPECT_TRUE(proc.writeModule());
    EXPECT_EQ(plc.writes().size(), 8u);
}

// Without a copy of the module the user is offered a read first: Yes reads the module's image
// into the copy (the record and its edits stay), compares with it and, confirmed, writes; the
// history has the read and the write with what the module held before. No reads and writes
// nothing, and remembers nothing.
TEST_F(CompareBeforeWriteTest, WithoutACopyTheReadIsOfferedAndKeepsTheRecord) {
    const std::string offer = T(msg::kPlcCopyNotRead) + "\r\n" + T(msg::kReadCopyFirst);
    RecordingObserver observer;
    proc.addTransferObserver(&observer);
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "read first" : "no");
        observer.outcomes.clear();
        connect(false, false);
        PersistentConfig inModule = cfg.persistent();
        inModule.presetValue[0] = 0x1234;
        moduleHolds(inModule);
        cfg.presetValue[0] = 0x77;
        prompts.expectQuestion(offer, read);
        if (read) {
            prompts.expectWriteConfirmation(
                true, std::vector<FieldDifference>{{"presetValue[0]", "0x00000077", "0x00001234"}});
        }
        EXPECT_EQ(proc.writeModule(), read);
        prompts.verify();
        EXPECT_EQ(cfg.presetValue[0], 0x77u);
        if (read) {
            EXPECT_EQ(imageReads(), 1u);
            EXPECT_EQ(cfg.transferredCopy, cfg.persistent());  // the record went out
            ASSERT_EQ(observer.outcomes.size(), 2u);
            EXPECT_EQ(observer.outcomes[0].kind, TransferKind::read);
            EXPECT_TRUE(observer.outcomes[0].ok);
            EXPECT_EQ(observer.outcomes[1].kind, TransferKind::write);
            EXPECT_TRUE(observer.outcomes[1].beforeKnown);
            EXPECT_EQ(observer.outcomes[1].before, inModule);
        } else {
            EXPECT_EQ(imageReads(), 0u);
            EXPECT_TRUE(plc.writes().empty());
            EXPECT_EQ(window.lastStatus(), T(msg::kWriteCancelled));
            EXPECT_TRUE(observer.outcomes.empty());
        }
    }
}

// Yes, then a cancel: the copy read stays the module's, and the label says the record differs.
TEST_F(CompareBeforeWriteTest, TheCopyReadForTheComparisonOutlastsACancel) {
    connect(false, false);
    PersistentConfig inModule = cfg.persistent();
    inModule.presetValue[0] = 0x1234;
    moduleHolds(inModule);
    prompts.expectQuestion(T(msg::kPlcCopyNotRead) + "\r\n" + T(msg::kReadCopyFirst), true)
        .expectWriteConfirmation(false);
    EXPECT_FALSE(proc.writeModule());
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_EQ(cfg.transferredCopy, inModule);
    EXPECT_TRUE(proc.plcCopyKnown());
    EXPECT_EQ(window.labels[control::kConsistency].text, T(msg::kDiffers));
}

// A copy that is not the module's: after a write that failed part way, and after a switch to a
// slot whose read failed (the copy is the other slot's).
TEST_F(CompareBeforeWriteTest, ACopyTheModuleMayNotHoldCountsAsUnknown) {
    connect(false, true);
    proc.session().plcHoldsCopy = false;
    EXPECT_FALSE(proc.plcCopyKnown());

    connect(false, true);
    cfg.curSlot = 1;
    EXPECT_FALSE(proc.plcCopyKnown());
}

TEST_F(CompareBeforeWriteTest, AFailedReadStopsTheWrite) {
    connect(false, false);
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
        return !t.isWrite && t.count == kImageWords;
    };
    RecordingObserver observer;
    proc.addTransferObserver(&observer);
    prompts.expectQuestion(T(msg::kPlcCopyNotRead) + "\r\n" + T(msg::kReadCopyFirst), true);
    EXPECT_FALSE(proc.writeModule());
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_EQ(window.lastStatus(), T(msg::kReadFailed));
    // Both failed, and both say why.
    ASSERT_EQ(observer.outcomes.size(), 2u);
    for (const TransferOutcome& outcome : observer.outcomes) {
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.failure, T(msg::kReadFailed));
    }
    EXPECT_TRUE(proc.session().online);
    EXPECT_TRUE(window.isEnabled(control::kWrite));
}

// A write that would be refused is refused before the user is asked anything; one that became
// refusable while the user looked (the PLC switched to RUN under a changed start address) is
// refused after the confirmation, before anything is sent.
TEST_F(CompareBeforeWriteTest, RefusalsComeBeforeTheQuestionOrAfterAChangeWhileAsking) {
    connect(true, true);
    cfg.slotBase[0] = 1024;
    prompts.expectBox(T(msg::kStartAddressInRun));
    EXPECT_FALSE(proc.writeModule());
    prompts.verify();

    connect(false, true);
    cfg.slotBase[0] = 1024;
    prompts.expectWriteConfirmation(true).expectBox(T(msg::kStartAddressInRun));
    prompts.onShown = [this](const std::string& entry) {
        if (entry.starts_with("confirm-write"))
            plc.setPlc(90, true, {});
    };
    EXPECT_FALSE(proc.writeModule());
    prompts.verify();
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_EQ(cfg.slotBaseRead[0], kBase);
}

}  // namespace
}  // namespace merix::test
