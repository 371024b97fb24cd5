// What the procedures tell the history about each write and read, and the entry it makes; how
// far a running one has got.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/text_service.h"
#include "commissioning/history_recorder.h"
#include "config_samples.h"
#include "fixture.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

class Observed : public TransferObserver {
  public:
    void transferProgressed(const TransferSteps& s) override { steps.push_back(s); }
    void transferEnded(const TransferOutcome& outcome) override { seen.push_back(outcome); }
    std::vector<TransferOutcome> seen;
    std::vector<TransferSteps> steps;
};

constexpr uint16_t kBase = 1664;

class TransferObserverTest : public ProceduresTest {
  protected:
    TransferObserverTest() { proc.addTransferObserver(&observed); }
    // Slot 0 of a stopped PA PLC whose pointer word names kBase.
    void connect() {
        connectTo(90, false, 0, kBase);
        plc.setWord(3896, kBase);
    }
    Observed observed;
};

TEST_F(TransferObserverTest, AWriteReportsTheCopyBeforeAndTheValuesSent) {
    connect();
    ASSERT_TRUE(proc.readModule());
    const PersistentConfig plcCopy = cfg.persistent();
    cfg.presetValue[0] = 0x4321;
    ASSERT_TRUE(proc.writeModule());

    ASSERT_EQ(observed.seen.size(), 2u);
    EXPECT_EQ(observed.seen[0].kind, TransferKind::read);
    const TransferOutcome& write = observed.seen[1];
    EXPECT_EQ(write.kind, TransferKind::write);
    EXPECT_TRUE(write.ok);
    EXPECT_EQ(write.failure, "");
    EXPECT_EQ(write.slot, 0);
    EXPECT_EQ(write.startAddress, kBase);
    EXPECT_EQ(write.plcTypeCode, 90);
    EXPECT_TRUE(write.beforeKnown);
    EXPECT_EQ(write.before, plcCopy);
    EXPECT_EQ(write.after, cfg.persistent());
}

TEST_F(TransferObserverTest, AFailedBlockIsNamedAndAWriteWithoutCopyKnowsNoBefore) {
    connect();
    static_cast<PersistentConfig&>(cfg) = samples::fullConfiguration().persistent();
    const std::vector<WriteBlock> plan = planWriteBlocks(cfg, false);
    std::size_t writes = 0;
    plc.failWhen = [&](const FakePlc::Transfer& t, std::size_t) {
        return t.isWrite && writes++ == 3;
    };
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(proc.writeModule());

    ASSERT_EQ(observed.seen.size(), 1u);
    const TransferOutcome& write = observed.seen[0];
    EXPECT_FALSE(write.ok);
    // The failed block, and how far the write got (three blocks of the plan went out).
    EXPECT_EQ(write.failure, T(writeFailureMessage(plan[3])) + " " + T(msg::kBlocksWritten));
    EXPECT_FALSE(write.beforeKnown);  // nothing was read or written in this run

    const TextService builtIn;
    const history::HistoryEntry entry =
        history::entryOf(write, {"3", "PLC-1"}, io::fieldTextsOf(builtIn));
    EXPECT_EQ(entry.operation, "write");
    EXPECT_EQ(entry.series, "PA系列");
    EXPECT_EQ(entry.startAddress, "3200");
    EXPECT_FALSE(entry.differencesKnown);
    EXPECT_TRUE(entry.differences.empty());
}

TEST_F(TransferObserverTest, AReadReportsWhatItChangedAndARefusedOneNothing) {
    connect();
    // The PLC's image makes input A a single-phase counter.
    plc.setWord(kBase + 4, 0x0001);
    const PersistentConfig before = cfg.persistent();
    ASSERT_TRUE(proc.readModule());
    ASSERT_EQ(observed.seen.size(), 1u);
    EXPECT_EQ(observed.seen[0].before, before);
    EXPECT_EQ(observed.seen[0].after, cfg.persistent());

    const TextService builtIn;
    const history::HistoryEntry entry =
        history::entryOf(observed.seen[0], {"", "PLC-1"}, io::fieldTextsOf(builtIn));
    EXPECT_EQ(entry.operation, "read");
    EXPECT_TRUE(entry.ok);
    EXPECT_NE(std::find(entry.differences.begin(), entry.differences.end(),
                        io::ShownDifference{"IN:0", "未 分 配", "单相计数通道1"}),
              entry.differences.end());

    // A command that arrives while another runs does not start, so nothing ended.
    plc.whileWaiting = [&] {
        plc.whileWaiting = nullptr;
        EXPECT_FALSE(proc.writeModule());
    };
    ASSERT_TRUE(proc.readModule());
    EXPECT_EQ(observed.seen.size(), 2u);
}

TEST_F(TransferObserverTest, TheRecorderAddsEachTransferToTheHistoryFile) {
    TempFolder folder;
    const TextService builtIn;
    std::vector<std::string> errors;
    history::HistoryRecorder recorder(
        folder.path() / "h" / "history.jsonl", io::fieldTextsOf(builtIn),
        [] {
            return history::TransferPlace{"1", "Line A"};
        },
        [&](const std::string& e) { errors.push_back(e); });
    proc.addTransferObserver(&recorder);
    connect();
    ASSERT_TRUE(proc.readModule());
    cfg.presetValue[1] = 0x99;
    ASSERT_TRUE(proc.writeModule());

    const auto history = history::readHistory(folder.path() / "h" / "history.jsonl");
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->entries.size(), 2u);
    const history::HistoryEntry& written = history->entries[1];
    EXPECT_EQ(written.operation, "write");
    EXPECT_EQ(written.plcName, "Line A");
    EXPECT_EQ(written.link, "1");
    EXPECT_EQ(written.time.size(), 20u);
    EXPECT_EQ(written.differences,
              (std::vector<io::ShownDifference>{{"IN:1 计数器预设值", "0", "99"}}));
    EXPECT_TRUE(errors.empty());

    // A history that cannot be written never stops a transfer.
    TempFolder other;
    ASSERT_TRUE(writeFile(other.path() / "file", "x"));
    history::HistoryRecorder blocked(
        other.path() / "file" / "history.jsonl", io::fieldTextsOf(builtIn),
        [] { return history::TransferPlace{}; },
        [&](const std::string& e) { errors.push_back(e); });
    proc.addTransferObserver(&blocked);
    EXPECT_TRUE(proc.writeModule());
    EXPECT_EQ(errors.size(), 1u);
}

// Every round trip of a write or read moves its step count on by one, from 0 before the first (a
// report between them only changes the total); a transfer that runs to its end finishes on its
// total, whatever the mode read in between said.
TEST_F(TransferObserverTest, StepsCountEveryRoundTripAndACompleteTransferEndsOnItsTotal) {
    struct Case {
        const char* what;
        TransferKind kind;
        uint8_t type;
        bool running;
        bool fullConfiguration;
        int newStartAddress;  // 0: unchanged
        std::function<void(FakePlc&)> script;
        int roundTrips;
    };
    const auto modeTurnsAfterTheFirstBlock = [](bool toRunning) {
        return [toRunning](FakePlc& p) {
            p.afterWrite = [toRunning](FakePlc& q, const FakePlc::Transfer& t) {
                if (t.address == kBase + 4)
                    q.setSystemByte(266, toRunning ? 1 : 4);
            };
        };
    };
    const Case cases[] = {
        {"read", TransferKind::read, 90, false, false, 0, {}, 2},
        {"write, stopped", TransferKind::write, 90, false, false, 0, {}, 2 + 8 + 2},
        {"write, running", TransferKind::write, 90, true, false, 0, {}, 2 + 8 + 2 + 1},
        {"largest write", TransferKind::write, 90, true, true, 0, {}, 2 + 12 + 2 + 1},
        {"STOP, then RUN", TransferKind::write, 90, false, false, 0,
         modeTurnsAfterTheFirstBlock(true), 2 + 8 + 2 + 1},
        {"RUN, then STOP", TransferKind::write, 90, true, false, 0,
         modeTurnsAfterTheFirstBlock(false), 2 + 8 + 2},
        {"new start address", TransferKind::write, 90, false, false, 3000, {}, 2 + 1 + 8 + 2 + 1},
        {"mode unreadable", TransferKind::write, 90, true, false, 0,
         [](FakePlc& p) {
             p.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
                 return t.area == area::kSystem;
             };
         },
         1 + 8 + 1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plc = FakePlc();
        cfg = ModuleConfig{};
        observed.steps.clear();
        connectTo(c.type, c.running, 0, kBase);
        proc.session().plcRunning = c.running;  // as the last mode read left it
        plc.setWord(3896, kBase);
        if (c.fullConfiguration)
            static_cast<PersistentConfig&>(cfg) = samples::fullConfiguration().persistent();
        if (c.newStartAddress != 0)
            cfg.slotBase[0] = static_cast<uint16_t>(c.newStartAddress);
        if (c.script)
            c.script(plc);
        ASSERT_TRUE(c.kind == TransferKind::read ? proc.readModule() : proc.writeModule());
        ASSERT_EQ(int(plc.log.size()), c.roundTrips);
        ASSERT_FALSE(observed.steps.empty());
        EXPECT_EQ(observed.steps.front().done, 0);
        for (std::size_t i = 0; i < observed.steps.size(); ++i) {
            const TransferSteps& s = observed.steps[i];
            EXPECT_EQ(s.kind, c.kind);
            EXPECT_LE(s.done, s.total);
            if (i > 0) {
                const TransferSteps& before = observed.steps[i - 1];
                EXPECT_TRUE(s.done == before.done + 1 ||
                            (s.done == before.done && s.total != before.total))
                    << i << ": " << s.done << "/" << s.total;
            }
        }
        EXPECT_EQ(observed.steps.back(), (TransferSteps{c.kind, c.roundTrips, c.roundTrips}));
    }
}

// With the comparison before a write and no copy of the module: the read of the copy counts its
// own step, then the write counts again from the user's answer and ends on its total.
TEST_F(TransferObserverTest, AComparisonReadCountsItselfAndTheWriteThenEndsOnItsTotal) {
    connect();
    proc.setCompareBeforeWrite(true);
    prompts.expectQuestion(T(msg::kPlcCopyNotRead) + "\r\n" + T(msg::kReadCopyFirst), true);
    prompts.expectWriteConfirmation(true);
    ASSERT_TRUE(proc.writeModule());
    prompts.verify();
    const auto read =
        std::find_if(observed.steps.begin(), observed.steps.end(),
                     [](const TransferSteps& s) { return s.kind == TransferKind::read; });
    ASSERT_NE(read, observed.steps.end());
    EXPECT_EQ(observed.steps.back().kind, TransferKind::write);
    EXPECT_EQ(observed.steps.back().done, observed.steps.back().total);
    EXPECT_GT(observed.steps.back().total, 0);
}

// A failed block ends the steps where the write stopped; a transfer outside a write or read
// counts none.
TEST_F(TransferObserverTest, StepsStopAtAFailedBlockAndOtherTransfersCountNone) {
    connect();
    std::size_t writes = 0;
    plc.failWhen = [&](const FakePlc::Transfer& t, std::size_t) {
        return t.isWrite && writes++ == 3;
    };
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(proc.writeModule());
    ASSERT_FALSE(observed.steps.empty());
    EXPECT_EQ(observed.steps.back().done, int(plc.log.size()));
    EXPECT_LT(observed.steps.back().done, observed.steps.back().total);

    observed.steps.clear();
    proc.readPlcMode();
    EXPECT_TRUE(observed.steps.empty());
}

}  // namespace
}  // namespace merix::test
