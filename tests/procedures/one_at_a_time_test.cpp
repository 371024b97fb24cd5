// One procedure at a time: the waits of a running procedure dispatch timers, posted calls and
// clicks, and none of them may start a second procedure inside the first.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

namespace merix::test {
namespace {

class OneAtATimeTest : public ProceduresTest {
  protected:
    void SetUp() override {
        connectTo(90, true, 0, 1664);
        plc.setSystemByte(358, 0x4A);
        plc.setWord(3896, 1664);
        proc.registerPoll();
        plc.deliverPoll();
        plc.calls.clear();
        window.clear();
    }
    // Runs `inside` once, in the first wait for the server.
    void onFirstWait(std::function<void()> inside) {
        plc.whileWaiting = [this, inside] {
            FakePlc& server = plc;
            const std::function<void()> once = inside;  // the closure goes with the next line
            server.whileWaiting = nullptr;
            once();
        };
    }
    int count(const std::string& event) const {
        return int(std::count(window.events.begin(), window.events.end(), event));
    }
};

TEST_F(OneAtATimeTest, ATickInsideAWriteIsSkipped) {
    onFirstWait([this] { EXPECT_FALSE(proc.pollTick()); });
    ASSERT_TRUE(proc.writeModule());
    // The tick showed nothing: the only "--待操作--" is the write's own, after its pause.
    EXPECT_EQ(window.statusHistory, (std::vector<std::string>{T(1007), T(1024), T(1002)}));
    // The write set the timer itself, so the skipped tick owes nothing more.
    EXPECT_EQ(count("timer start"), 1);
    EXPECT_EQ(window.lastEvent(), "timer start");
}

TEST_F(OneAtATimeTest, ATickSkippedWhereTheTimerIsNotSetIsRescheduled) {
    onFirstWait([this] { EXPECT_FALSE(proc.pollTick()); });
    ASSERT_TRUE(proc.closeConnectionCommand());
    EXPECT_EQ(plc.calls, std::vector<std::string>{"close 7"});
    EXPECT_EQ(window.events, std::vector<std::string>{"timer start"});
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(OneAtATimeTest, ATickSkippedDuringAFailedWriteLeavesTheTimerOff) {
    prompts.expectRunMode(RunMode::offline);
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.isWrite; };
    onFirstWait([this] { proc.pollTick(); });
    EXPECT_FALSE(proc.writeModule());
    EXPECT_FALSE(window.timerRunning);
    EXPECT_EQ(count("timer start"), 0);
}

TEST_F(OneAtATimeTest, APostedStartupInsideAReadIsPostedAgainAfterIt) {
    onFirstWait([this] { EXPECT_FALSE(proc.startupConnect()); });
    ASSERT_TRUE(proc.readModule());
    // Nothing of a start-up ran inside the read: the link was neither released nor renewed.
    EXPECT_TRUE(plc.calls.empty());
    EXPECT_EQ(window.startupPosts, 1);
    EXPECT_EQ(window.lastEvent(), "post startup");
    EXPECT_TRUE(proc.session().imageRead);
}

TEST_F(OneAtATimeTest, CommandsInsideAWaitDoNotStart) {
    const std::size_t before = plc.log.size();
    onFirstWait([this] {
        EXPECT_TRUE(proc.busy());
        EXPECT_FALSE(proc.writeModule());
        EXPECT_FALSE(proc.readModule());
        EXPECT_FALSE(proc.selectConnection());
        EXPECT_FALSE(proc.refreshInfo());
        EXPECT_FALSE(proc.validateSlotBase(0));
        EXPECT_FALSE(proc.showConsistency());
        EXPECT_FALSE(proc.closeConnectionCommand());
        EXPECT_FALSE(proc.releaseLink());
    });
    ASSERT_TRUE(proc.refreshInfo());
    EXPECT_FALSE(proc.busy());
    EXPECT_EQ(plc.log.size(), before + 1);  // the slot table, nothing else
    EXPECT_TRUE(plc.calls.empty());
    EXPECT_EQ(window.startupPosts, 0);
}

// A box waits too: the focus leaves the start address edit for it, and the timer keeps running.
TEST_F(OneAtATimeTest, InsideTheBoxOfAStartAddressCheck) {
    window.texts[control::startAddress(0)] = "7400";
    prompts.expectBox(T(1029));
    prompts.onShown = [this](const std::string& entry) {
        window.events.push_back(entry);
        EXPECT_FALSE(proc.validateSlotBase(0));  // the focus loss the box itself causes
        EXPECT_FALSE(proc.pollTick());
    };
    EXPECT_FALSE(proc.validateSlotBase(0));
    EXPECT_EQ(cfg.slotBase[0], 1664);
    EXPECT_EQ(count("box " + T(1029)), 1);
    EXPECT_TRUE(window.statusHistory.empty());
    EXPECT_EQ(window.lastEvent(), "timer start");  // the skipped tick's
}

}  // namespace
}  // namespace merix::test
