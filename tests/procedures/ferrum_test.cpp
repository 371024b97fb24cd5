// The procedures against a real ferrum server through the link: what arrives in the PLC, in
// which order, and what the window is told, including faults injected through `ferrum ctl`.
#include <gtest/gtest.h>

#include <QTimer>
#include <optional>

#include "app/text_service.h"
#include "ferrum_harness.h"
#include "link/link_plc_access.h"
#include "procedures/procedures.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"
#include "unique_endpoint.h"

namespace merix::test {
namespace {

// The text ends in a newline, so a caller can append further keys to the same section. Without
// pointers the key is left out altogether.
std::string linkConfig(int type, const std::string& mode, const std::string& modules,
                       const std::string& pointers = {}) {
    std::string text = "[link PLC1]\ntype = " + std::to_string(type) + "\nmode = " + mode +
                       "\nmodules = " + modules + "\n";
    if (!pointers.empty())
        text += "pointers = " + pointers + "\n";
    return text;
}

// A test calls start(), may then preset cfg or inject a fault, and calls connect() for a finished
// start-up. Expected prompts must be scripted before the call that raises them.
class FerrumTest : public ::testing::Test {
  protected:
    void start(const std::string& config) {
        server = std::make_unique<Ferrum>(config);
        ASSERT_TRUE(server->up()) << "ferrum did not come up";
        // The window is passed twice because it is also the Scheduler here: it only records timer
        // starts and posted start-ups, so nothing ticks unless the test calls pollTick().
        procedures = std::make_unique<Procedures>(cfg, plc, window, prompts, window, [](int id) {
            return TextService().loadMessage(id);
        });
        prompts.acceptAnyPause();
        // Prompts go into the window's event list, which lets inOrder() compare a prompt's place
        // with that of labels and texts.
        prompts.onShown = [this](const std::string& entry) { window.events.push_back(entry); };
    }
    void connect() {
        ASSERT_TRUE(procedures->startupConnect()) << window.lastStatus();
        ASSERT_TRUE(procedures->session().imageRead);
        // Start-up output is dropped, so status histories and positions checked later belong to
        // the step under test.
        window.clear();
    }
    std::string text(int id) const { return TextService().loadMessage(id); }
    // Offsets of the R-memory writes since `mark`, from `base`.
    std::vector<std::pair<uint32_t, uint32_t>> writesSince(std::size_t mark, uint16_t base) const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const TraceLine& t : server->traceSince(mark, "write")) {
            // Area 17 is R memory. With base 1664 a write to 1668 becomes offset 4; a write below
            // the base would wrap to a huge unsigned offset.
            if (t.area == 17)
                out.emplace_back(t.address - base, t.count);
        }
        return out;
    }

    void TearDown() override {
        // Procedures holds a reference to plc, so it goes before the link is released. The server
        // is the first member and is destroyed last, so it is still there while the link closes.
        procedures.reset();
        plc.release();
    }

    std::unique_ptr<Ferrum> server;
    ModuleConfig cfg;
    LinkPlcAccess plc;
    RecordingWindow window;
    ScriptedPrompts prompts;
    std::unique_ptr<Procedures> procedures;
};

using Offsets = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(FerrumTest, NineWritesInRunEightInStop) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    const uint16_t base = cfg.slotBase[0];

    // Marking the trace here keeps the start-up's own transfers out of the counts below.
    std::size_t mark = server->trace().size();
    ASSERT_TRUE(procedures->writeModule());
    const auto reads = server->traceSince(mark, "read");
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].address, 266u);
    EXPECT_EQ(reads[1].address, 265u);
    // Four single words, four blocks of four words, then the end code alone at offset 112.
    // Comparing the whole list fixes both the order and the lengths.
    EXPECT_EQ(
        writesSince(mark, base),
        (Offsets{{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 4}, {12, 4}, {16, 4}, {20, 4}, {112, 1}}));
    EXPECT_EQ(window.statusHistory,
              (std::vector<std::string>{"写入中...", "下载成功!", "--待操作--"}));
    EXPECT_EQ(window.labels[control::kConsistency].text, "相同");
    // Read back from the server, which shows that the value was stored and not merely sent.
    EXPECT_EQ(server->words(base + 112, 1), std::vector<uint16_t>{EndCode});

    // The mode changes without a reconnect or a tick in between, so the write itself has to find
    // out that the PLC is now in STOP; the state label proves that it did.
    ASSERT_EQ(server->ctl({"mode", "STOP"}).first, 0);
    mark = server->trace().size();
    ASSERT_TRUE(procedures->writeModule());
    EXPECT_EQ(writesSince(mark, base).size(), 8u);
    EXPECT_EQ(window.labels[control::kPlcState].text, "STOP");
}

TEST_F(FerrumTest, PulseSegmentsAndPwmBlocksInOrder) {
    start(linkConfig(90, "TERM STOP", "0"));
    connect();
    cfg.outputMode = {1, 0, 4, 0};
    cfg.pulseMode[0].runMode = 2;
    cfg.pulseMode[0].segCount = 7;
    cfg.segSpeed[0] = {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800};
    cfg.pwmPeriod[1] = 1000;
    cfg.pwmWidth[1] = 250;
    const uint16_t base = cfg.slotBase[0];
    const std::size_t mark = server->trace().size();
    ASSERT_TRUE(procedures->writeModule());
    const auto writes = writesSince(mark, base);
    // Must be fatal: with fewer than eight writes, begin() + 8 below would run past the end.
    // Twelve are the eight of a plain write in STOP plus four for the assigned outputs.
    ASSERT_EQ(writes.size(), 12u);
    EXPECT_EQ(Offsets(writes.begin() + 8, writes.end()),
              (Offsets{{24, 11}, {36, 1}, {39, 2}, {48, 32}}));
    // The width is stored before the period: 250 at offset 39 and 1000 at offset 40.
    EXPECT_EQ(server->words(base + 39, 2), (std::vector<uint16_t>{250, 1000}));
}

TEST_F(FerrumTest, ChangedStartAddressRefusedInRunWritesNothing) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    // The PLC's pointer word said 1664. Entering another address makes this a move of the image,
    // which is refused while the PLC runs.
    cfg.slotBase[0] = 2048;
    const std::size_t mark = server->trace().size();
    prompts.expectBox(text(1138));
    EXPECT_FALSE(procedures->writeModule());
    EXPECT_TRUE(server->traceSince(mark, "write").empty());
    // The address last read must survive the refusal; if it took the value 2048, a second attempt
    // would no longer look like a move.
    EXPECT_EQ(cfg.slotBaseRead[0], 1664);
    // A refusal is not a lost connection, so the write button and the status timer have to be
    // usable again.
    EXPECT_TRUE(window.isEnabled(control::kWrite));
    EXPECT_TRUE(window.timerRunning);
}

TEST_F(FerrumTest, Type85WritesPointerWordFirst) {
    start(linkConfig(85, "TERM STOP", "1") + "module_version = 5\n");
    connect();
    ASSERT_EQ(cfg.curSlot, 1);
    // R addresses are shown in octal: 1024 is 2 * 512, hence 2000.
    cfg.slotBase[1] = 1024;  // R2000
    const std::size_t mark = server->trace().size();
    ASSERT_TRUE(procedures->writeModule()) << window.lastStatus();
    const auto writes = server->traceSince(mark, "write");
    ASSERT_GE(writes.size(), 2u);
    // 4017 holds the start address of slot 1 on this type. It goes first so that the CPU already
    // knows the new place when the image arrives, beginning at 1024 + 4 = 1028.
    EXPECT_EQ(writes[0].address, 4017u);
    EXPECT_EQ(writes[0].count, 1u);
    EXPECT_EQ(writes[1].address, 1028u);
    EXPECT_EQ(server->words(4017, 1), std::vector<uint16_t>{1024});
    const auto reads = server->traceSince(mark, "read");
    ASSERT_FALSE(reads.empty());
    // After the write the whole image of 128 words is read from the new address.
    EXPECT_EQ(reads.back().address, 1024u);
    EXPECT_EQ(reads.back().count, 128u);
    EXPECT_EQ(window.text(control::kVersion), "V 5");  // the module reports at its new address
}

TEST_F(FerrumTest, FailureAtInputCLeavesSixBlocksAndLosesConnection) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    const uint16_t base = cfg.slotBase[0];
    cfg.inputMode = {1, 1, 1, 0};
    cfg.presetValue = {0x1111, 0x2222, 0x3333, 0};
    ASSERT_EQ(server->ctl({"fail-write", "7"}).first, 0);
    prompts.expectRunMode(RunMode::offline);
    const std::size_t mark = server->trace().size();
    EXPECT_FALSE(procedures->writeModule());

    const auto writes = server->traceSince(mark, "write");
    ASSERT_EQ(writes.size(), 7u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(writes[i].result, 0u) << i;
    EXPECT_NE(writes[6].result, 0u);
    EXPECT_EQ(writes[6].address, base + 16u);
    EXPECT_EQ(server->words(base + 9, 1), std::vector<uint16_t>{0x1111});
    EXPECT_EQ(server->words(base + 13, 1), std::vector<uint16_t>{0x2222});
    EXPECT_EQ(server->words(base + 17, 1), std::vector<uint16_t>{0});
    EXPECT_EQ(window.statusHistory[1], "InputC发送失败! 已写入 6/9 块");
    EXPECT_TRUE(window.inOrder({"label 1023 连接错误...", "run-mode"}));
    EXPECT_EQ(procedures->session().online, false);
    EXPECT_FALSE(window.isEnabled(control::kWrite));
    EXPECT_TRUE(window.isEnabled(control::kSelectConnection));
    EXPECT_FALSE(window.timerRunning);
}

TEST_F(FerrumTest, ReadsType124PointerWords) {
    start(linkConfig(124, "RUN", "0", "2048 1024 4096"));
    connect();
    EXPECT_EQ(cfg.slotBase[0], 2048);
    EXPECT_EQ(cfg.slotBase[1], 1024);
    EXPECT_EQ(cfg.slotBase[2], 4096);
    // Start addresses are displayed in octal: 2048 is 4000 and 4096 is 10000. The dashes stand
    // where no fourth address exists.
    EXPECT_EQ(window.text(1103), "4000");
    EXPECT_EQ(window.text(1105), "10000");
    EXPECT_EQ(window.text(1106), "---");
    EXPECT_EQ(window.text(control::kSeries), "PB系列");
}

TEST_F(FerrumTest, PointerWordZeroReadsAtStartValue) {
    start(linkConfig(90, "RUN", "0", "0 1792 1920"));
    // Both boxes come up during the start-up, in this order, and the start-up still succeeds.
    prompts.expectBox("Slot0起始地址输入有误！").expectBox(text(1025));
    ASSERT_TRUE(procedures->startupConnect());
    EXPECT_EQ(cfg.slotBase[0], 1664);
    // Mark 0 takes in the whole trace, because the read in question happens during the start-up
    // itself.
    const auto reads = server->traceSince(0, "read");
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [](const TraceLine& t) {
        return t.address == 1664 && t.count == 128;
    }));
}

TEST_F(FerrumTest, ReadWithOutputsUnassignedShowsSame) {
    start(linkConfig(90, "RUN", "0"));
    // Set before the connect, so that the image read has the chance to overwrite them. With the
    // outputs unassigned the read leaves the speed alone, and the comparison must not count such
    // values as differences.
    cfg.profile[1].maxSpeed = 0x777;
    cfg.pwmWidth[0] = 55;
    connect();
    EXPECT_EQ(cfg.outputMode, (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(cfg.profile[1].maxSpeed, 0x777u);
    procedures->showConsistency();
    EXPECT_EQ(window.labels[control::kConsistency].text, "相同");
    EXPECT_EQ(window.labels[control::kConsistency].background, colour::kGood);
}

TEST_F(FerrumTest, CablePulledAndRestoredWhilePolling) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    // A tick shows what the background poll has gathered so far, so the test first runs the event
    // loop until a poll has come back.
    ASSERT_TRUE(waitUntil([&] { return (plc.pollStatus().flags & 2) != 0; }));
    procedures->pollTick();
    EXPECT_EQ(window.labels[control::kPlcState].text, "RUN");
    EXPECT_EQ(window.labels[control::kConnectionState].text, "连接");

    ASSERT_EQ(server->ctl({"cable", "pull"}).first, 0);
    // The pull is noticed only when a poll fails; a tick before that would still show the old good
    // state.
    ASSERT_TRUE(waitUntil([&] { return plc.pollStatus().info1 != 0; }));
    // The buffers still hold RUN: a silent PLC's tick must not show it, not even on the way.
    procedures->session().plcRunning = false;
    // Clearing here makes position() == -1 mean that RUN was not shown at any moment of this one
    // tick.
    window.clear();
    procedures->pollTick();
    EXPECT_EQ(window.position("label 1102 RUN"), -1);
    EXPECT_FALSE(procedures->session().plcRunning);
    EXPECT_EQ(window.labels[control::kPlcState].text, "无响应");
    EXPECT_EQ(window.lastStatus(), "--通讯错误--");
    EXPECT_EQ(window.labels[control::kConnectionState].text, "连接错误...");
    EXPECT_EQ(window.text(control::kCommInfo), "错误...");
    EXPECT_TRUE(window.slotEntries.empty());
    for (int id : {1005, 1071, 1072})
        EXPECT_FALSE(window.isEnabled(id)) << id;

    ASSERT_EQ(server->ctl({"cable", "restore"}).first, 0);
    // No start-up is needed after the cable returns: the same poll recovers, and the next tick
    // enables the controls again.
    ASSERT_TRUE(waitUntil([&] { return plc.pollStatus().info1 == 0; }));
    procedures->pollTick();
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(window.isEnabled(id)) << id;
    EXPECT_EQ(window.labels[control::kConnectionState].text, "连接");
    EXPECT_EQ(window.text(control::kCommInfo), "成功");
    EXPECT_TRUE(window.slotEntries.empty());
    EXPECT_EQ(procedures->session().online, true);
}

// A start-up that fails before the poll is registered, then "选择连接" once the PLC answers: the
// status display works from then on.
TEST_F(FerrumTest, SelectConnectionAfterFailedStartupPolls) {
    start(linkConfig(90, "RUN", "0"));
    ASSERT_EQ(server->ctl({"cable", "pull"}).first, 0);
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(procedures->startupConnect());
    EXPECT_EQ(procedures->session().online, false);

    ASSERT_EQ(server->ctl({"cable", "restore"}).first, 0);
    ASSERT_TRUE(procedures->selectConnection()) << window.lastStatus();
    EXPECT_EQ(procedures->session().online, true);
    EXPECT_TRUE(window.timerRunning);
    // Flags can arrive only if selecting the connection registered a poll, since the failed
    // start-up left none.
    ASSERT_TRUE(waitUntil([&] { return (plc.pollStatus().flags & 2) != 0; }));
    procedures->pollTick();
    EXPECT_EQ(window.labels[control::kPlcState].text, "RUN");
    EXPECT_EQ(window.labels[control::kConnectionState].text, "连接");
    EXPECT_EQ(window.text(control::kCommInfo), "成功");
    for (int id : {1005, 1006, 1071, 1072})
        EXPECT_TRUE(window.isEnabled(id)) << id;
}

TEST_F(FerrumTest, ReconnectRunsTheWholeStartupOnANewLink) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    // The very first write fails, and the scripted answer this time is to reconnect.
    ASSERT_EQ(server->ctl({"fail-write", "1"}).first, 0);
    prompts.expectRunMode(RunMode::reconnect);
    EXPECT_FALSE(procedures->writeModule());
    // The start-up is posted to the scheduler and not run inside the failed write. The recording
    // window only counts the post, so the test runs the start-up itself below.
    EXPECT_EQ(window.startupPosts, 1);
    EXPECT_EQ(procedures->session().online, false);

    const std::size_t mark = server->trace().size();
    ASSERT_TRUE(procedures->startupConnect());
    const auto reads = server->traceSince(mark, "read");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].area, 21);
    EXPECT_EQ(reads[0].address, 15u);  // detection again
    EXPECT_EQ(procedures->session().online, true);
    // The old link is gone: the server serves one connection only.
    std::string status;
    EXPECT_TRUE(waitUntil([&] {
        status = server->ctl({"status"}).second;
        // The newline belongs to the search text: without it, "connections 1" would also match 10
        // or 12.
        return status.find("connections 1\n") != std::string::npos;
    })) << status;
}

// The window's scheduler on Qt's event loop: timer 1 and the queued start-up, both dispatched by
// the nested event loop of every wait that keeps painting.
class EventLoopScheduler : public Scheduler {
  public:
    EventLoopScheduler() {
        // Each tick has to be armed anew through startStatusTimer(), so ticks cannot pile up
        // behind a slow one.
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The callback is looked up when the timer fires, so a test can set it after
            // construction and clear it again.
            if (onTick)
                onTick();
        });
    }
    void startStatusTimer(int periodMs) override { timer.start(periodMs); }
    void stopStatusTimer() override { timer.stop(); }
    void postStartupConnect() override {
        // A queued call returns at once and runs from the event loop later. With the timer as its
        // context, a call still waiting is dropped when the scheduler is destroyed.
        QMetaObject::invokeMethod(
            &timer,
            [this] {
                if (onStartup)
                    onStartup();
            },
            Qt::QueuedConnection);
    }

    QTimer timer;
    std::function<void()> onTick, onStartup;
};

// A slow link makes every transfer's wait run the event loop: a posted start-up and a status
// tick fall due inside the write, and neither starts there.
TEST_F(FerrumTest, NothingStartsInsideTheWaitOfAWrite) {
    start(linkConfig(90, "RUN", "0"));
    EventLoopScheduler scheduler;
    // A second Procedures object shares the fixture's record, link and window but uses the real
    // scheduler. It is declared after the scheduler it refers to, so it is destroyed first.
    Procedures proc(cfg, plc, window, prompts, scheduler,
                    [](int id) { return TextService().loadMessage(id); });
    int startups = 0, ticks = 0;
    scheduler.onStartup = [&] {
        // Counted before the call, so a start-up that is turned away counts too: one during the
        // write, a second when it really runs.
        ++startups;
        proc.startupConnect();
    };
    scheduler.onTick = [&] {
        ++ticks;
        proc.pollTick();
    };
    ASSERT_TRUE(proc.startupConnect());
    // Set after the start-up, so only the transfers from here on are slow.
    ASSERT_EQ(server->ctl({"latency", "150"}).first, 0);

    scheduler.postStartupConnect();  // lands in the write's first wait
    QTimer strayTick;                // a tick the write did not stop, due in a later wait
    strayTick.setSingleShot(true);
    QObject::connect(&strayTick, &QTimer::timeout, [&] {
        ++ticks;
        EXPECT_FALSE(proc.pollTick());
    });
    // Long enough to miss the write's first wait, yet short enough to fall due while its many slow
    // transfers are still going on.
    strayTick.start(400);
    const std::size_t mark = server->trace().size();
    window.clear();
    ASSERT_TRUE(proc.writeModule());
    EXPECT_EQ(startups, 1);
    // Just the stray tick. The scheduler's own timer was stopped by the write; otherwise it would
    // have added to this count.
    EXPECT_EQ(ticks, 1);
    // Only the write's own transfers, and only its own status texts.
    for (const TraceLine& t : server->traceSince(mark, "read"))
        EXPECT_TRUE(t.address == 266 || t.address == 265) << t.address;
    EXPECT_EQ(server->traceSince(mark, "write").size(), 9u);
    EXPECT_EQ(window.statusHistory,
              (std::vector<std::string>{"写入中...", "下载成功!", "--待操作--"}));

    // The skipped start-up was posted again and runs now, after the write.
    ASSERT_TRUE(waitUntil([&] { return startups == 2 && !proc.busy(); }, 10000));
    EXPECT_TRUE(proc.session().online);
    const auto reads = server->traceSince(mark, "read");
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(),
                            [](const TraceLine& t) { return t.address == 15; }));
    EXPECT_TRUE(scheduler.timer.isActive());
    // The timer is still armed and the callback refers to locals of this test, so it is detached
    // before they go.
    scheduler.onTick = nullptr;
}

// A new attempt reaches a PLC of a type the program does not support, after a supported one:
// the old family's slot table and pointer words are not applied to it.
TEST_F(FerrumTest, UnsupportedTypeAfterASupportedOneFindsNoSlot) {
    start(linkConfig(90, "TERM STOP", "0"));
    connect();
    ASSERT_EQ(cfg.plcTypeCode, 90);
    // Its slot table marks MERIX modules where the type-90 table would look for them.
    auto other = std::make_unique<Ferrum>(
        "[link Other]\ntype = 65\nmode = TERM STOP\nslot_table = 4A 4A 4A 00 00 00 00 00 00 00\n");
    ASSERT_TRUE(other->up());
    prompts.expectRunMode(RunMode::offline);
    EXPECT_FALSE(procedures->startupConnect());
    // Type 0 and slot -1 must replace the values of the earlier connection, or the write below
    // would use the old slot.
    EXPECT_EQ(cfg.plcTypeCode, 0);
    EXPECT_EQ(cfg.curSlot, -1);
    EXPECT_TRUE(window.inOrder({"text 1021 ....", "text 1022 ....", "run-mode"}));
    EXPECT_EQ(window.position("text 1021 PA系列"), -1);
    EXPECT_TRUE(window.slotEntries.empty());
    EXPECT_FALSE(procedures->writeModule());
    EXPECT_EQ(window.lastStatus(), "无模块插入或地址为空！");
    const auto writes = other->traceSince(0, "write");
    // Counted from the start of the trace and after the attempted write, so this also proves that
    // the write without a slot sent nothing.
    ASSERT_EQ(writes.size(), 1u);  // the CPU information request of the detection
    EXPECT_EQ(writes[0].area, 21);
    const auto reads = other->traceSince(0, "read");
    // Area 17 would mean that pointer words or an image had been read with the old family's
    // addresses.
    EXPECT_TRUE(
        std::none_of(reads.begin(), reads.end(), [](const TraceLine& t) { return t.area == 17; }));
}

// "选择连接" closes the handle it replaces and registers the poll on the new one, so closing the
// connection from the window is reported by the next tick.
TEST_F(FerrumTest, SelectConnectionClosesTheReplacedHandleAndMovesThePoll) {
    start(linkConfig(90, "RUN", "0"));
    connect();
    const uint32_t first = procedures->session().connectionId;
    ASSERT_TRUE(procedures->selectConnection());
    const uint32_t second = procedures->session().connectionId;
    ASSERT_NE(first, second);
    const std::string status = server->ctl({"status"}).second;
    // One connection and one poll: neither the replaced handle nor its registration may linger on
    // the server.
    EXPECT_NE(status.find("connections 1\n"), std::string::npos) << status;
    EXPECT_NE(status.find("polls 1\n"), std::string::npos) << status;
    // Taken after the switch, so polls traced for the first handle cannot be mistaken for new
    // ones.
    const std::size_t mark = server->trace().size();
    ASSERT_TRUE(waitUntil([&] { return !server->traceSince(mark, "poll").empty(); }));
    EXPECT_EQ(server->traceSince(mark, "poll").front().connection, second);

    ASSERT_TRUE(procedures->closeConnectionCommand());
    // The close itself is not checked for messages; the next tick has to find the dead connection
    // and report it.
    procedures->pollTick();
    EXPECT_EQ(window.labels[control::kConnectionState].text, "连接错误...");
    EXPECT_EQ(window.lastStatus(), "--通讯错误--");
    EXPECT_FALSE(window.isEnabled(control::kWrite));
}

// A write that moves the slot's image: the poll reads the status words at the new block.
TEST_F(FerrumTest, ThePollFollowsAMovedImage) {
    start(linkConfig(90, "TERM STOP", "0"));
    connect();
    cfg.slotBase[0] = 1024;  // R2000
    ASSERT_TRUE(procedures->writeModule()) << window.lastStatus();
    EXPECT_EQ(procedures->session().curBase, 1024);
    // Polls at the old address before the write are legitimate, so the trace is marked only after
    // the move.
    const std::size_t mark = server->trace().size();
    // Several polls are awaited, not one, because the check that no poll uses 1664 says little
    // after a single entry.
    ASSERT_TRUE(waitUntil([&] { return server->traceSince(mark, "poll").size() >= 6; }));
    const auto polls = server->traceSince(mark, "poll");
    // The poll has to be replaced and not added to, so the server still counts one.
    EXPECT_NE(server->ctl({"status"}).second.find("polls 1\n"), std::string::npos);
    EXPECT_TRUE(std::any_of(polls.begin(), polls.end(), [](const TraceLine& t) {
        return t.area == 17 && t.address == 1024 && t.count == 4;
    }));
    EXPECT_TRUE(std::none_of(polls.begin(), polls.end(),
                             [](const TraceLine& t) { return t.area == 17 && t.address == 1664; }));
}

// Pointer words unreadable: the fallback start addresses are not taken as the PLC's. Slot 0's
// fallback is slot 1's block, so no write goes out (in either mode) until "刷新信息" has read the
// pointer words; no two modules ever share a block.
TEST_F(FerrumTest, AfterUnreadablePointerWordsNothingIsWrittenUntilRefresh) {
    start(linkConfig(90, "TERM STOP", "0, 1"));
    connect();
    const auto noSharedBlock = [&] {
        const std::string status = server->ctl({"status"}).second;
        return status.find("slot 0 module at 1664") != std::string::npos &&
               status.find("slot 1 module at 1792") != std::string::npos;
    };
    for (const char* mode : {"TERM STOP", "RUN"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(server->ctl({"mode", mode}).first, 0);
        ASSERT_EQ(server->ctl({"cable", "pull"}).first, 0);
        EXPECT_FALSE(procedures->readModule());
        EXPECT_EQ(window.text(control::startAddress(0)), text(msg::kStartAddressNotRead));
        ASSERT_EQ(server->ctl({"cable", "restore"}).first, 0);

        const std::size_t mark = server->trace().size();
        prompts.expectBox(text(msg::kStartAddressesUnknown));
        EXPECT_FALSE(procedures->writeModule());
        prompts.verify();
        EXPECT_TRUE(server->traceSince(mark, "write").empty());
        EXPECT_TRUE(noSharedBlock());
    }
    ASSERT_TRUE(procedures->refreshInfo());
    EXPECT_EQ(window.text(control::startAddress(0)), "3200");
    ASSERT_TRUE(procedures->writeModule()) << window.lastStatus();
    EXPECT_TRUE(noSharedBlock());
}

// A start address inside another slot's block is refused before anything is sent.
TEST_F(FerrumTest, AStartAddressOnAnotherSlotsBlockIsRefused) {
    start(linkConfig(90, "TERM STOP", "0, 1"));
    connect();
    cfg.slotBase[0] = 1792 + 40;
    const std::size_t mark = server->trace().size();
    prompts.expectBox(
        "模块数据区 R3450~R3647 与 Slot1 的模块数据区 R3400~R3577 重叠，未写入任何数据！");
    EXPECT_FALSE(procedures->writeModule());
    EXPECT_TRUE(server->traceSince(mark, "write").empty());
    EXPECT_EQ(server->words(3896, 2), (std::vector<uint16_t>{1664, 1792}));
}

// The PLC switched to RUN while the blocks go out: the end code follows the mode it is in
// now, so the module checks and runs the configuration the window calls "相同".
TEST_F(FerrumTest, APlcSwitchedToRunDuringTheWriteGetsTheEndCode) {
    start(linkConfig(90, "TERM STOP", "0"));
    connect();
    cfg.inputMode[0] = 1;  // a configuration of its own, so the module has something new to run
    ASSERT_EQ(server->ctl({"latency", "100"}).first, 0);
    bool switched = false;
    QTimer::singleShot(350, [&] { switched = server->ctl({"mode", "RUN"}).first == 0; });
    ASSERT_TRUE(procedures->writeModule()) << window.lastStatus();
    ASSERT_TRUE(switched);
    ASSERT_EQ(server->ctl({"latency", "0"}).first, 0);
    const uint16_t base = cfg.slotBase[0];
    EXPECT_EQ(server->words(base + 112, 1), std::vector<uint16_t>{EndCode});
    const std::string status = server->ctl({"status"}).second;
    EXPECT_NE(status.find("slot 0 module at 1664 running accepted"), std::string::npos) << status;
    EXPECT_EQ(window.labels[control::kPlcState].text, "RUN");
    EXPECT_EQ(window.labels[control::kConsistency].text, "相同");
}

// A block whose reply does not come in time fails the write, but the server still applies it
// when it gets to it: from then on no comparison says "相同" until a complete transfer.
TEST_F(FerrumTest, AfterAReplyTimeoutNoComparisonShowsSame) {
    plc.setLinkSetup(
        [](link::ServerLink& link) { link.SetReplyTimeout(std::chrono::milliseconds(400)); });
    start(linkConfig(90, "TERM STOP", "0"));
    connect();
    cfg.inputMode[0] = 3;
    procedures->snapshotConfig();  // the record equals the copy the window knows of
    ASSERT_EQ(server->ctl({"latency", "1500"}).first, 0);
    prompts.expectRunMode(RunMode::offline);
    const std::size_t mark = server->trace().size();
    EXPECT_FALSE(procedures->writeModule());
    // (The mode reads before it time out too; the write goes on with the mode known last.)
    EXPECT_NE(std::find(window.statusHistory.begin(), window.statusHistory.end(),
                        "输入模式发送失败！ 已写入 0/8 块"),
              window.statusHistory.end())
        << testing::PrintToString(window.statusHistory);
    // The block the window gave up on lands after all.
    ASSERT_TRUE(waitUntil([&] {
        const auto writes = server->traceSince(mark, "write");
        return !writes.empty() && writes[0].result == 0;
    }));
    EXPECT_EQ(server->words(cfg.slotBase[0] + 4, 1), std::vector<uint16_t>{0x0003});
    procedures->showConsistency();
    EXPECT_EQ(window.labels[control::kConsistency].text, "不同");
}

// A link that reaches no server says why, and keeps nothing behind ("选择连接" then starts over).
TEST(LinkPlcAccessConnect, NamesWhyNoServerWasReached) {
    ensureApplication();
    const ScopedEndpoint nobody(uniqueEndpoint("no-server"));
    const struct {
        const char* program;
        bool starts;
        ServerProblem expected;
        std::string detail;
    } cases[] = {
        {"ferrum", true, ServerProblem::notFound, ""},  // never a bare name
        {"/nonexistent/ferrum", false, ServerProblem::notStarting, "/nonexistent/ferrum"},
        {"/opt/ferrum/ferrum", true, ServerProblem::notAnswering, nobody.endpoint().toStdString()},
        {nullptr, false, ServerProblem::notAnswering, nobody.endpoint().toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "a server that takes the connection, silent");
        // Without a program, a server is there that never answers (stopped, or hung).
        std::optional<test::SilentServer> silent;
        if (!c.program) {
            ASSERT_TRUE(silent.emplace(nobody.endpoint()).listening());
        }
        LinkPlcAccess access;
        access.setLinkSetup([&](link::ServerLink& link) {
            link::LaunchSettings settings;
            settings.program = c.program ? c.program : "/opt/ferrum/ferrum";
            settings.limit = std::chrono::milliseconds(0);
            settings.start = [&](const QString&) { return c.starts; };
            link.SetLaunchSettings(settings);
            link.SetReplyTimeout(std::chrono::milliseconds(200));
        });
        EXPECT_FALSE(access.connect());
        EXPECT_FALSE(access.hasLink());
        EXPECT_EQ(access.connectProblem().kind, c.expected);
        EXPECT_EQ(access.connectProblem().detail, c.detail);
    }
}

TEST_F(FerrumTest, ALongConnectionNameIsCutAtACharacter) {
    const std::string name = "一二三四五六七八九十一二三四五六七八九十";  // 60 bytes
    start("[link " + name + "]\ntype = 90\nmode = RUN\nmodules = 0\n");
    connect();
    // 49 bytes arrive: sixteen characters and the first byte of the seventeenth.
    EXPECT_EQ(window.text(control::kConnectionName), name.substr(0, 48));
}

}  // namespace
}  // namespace merix::test
