// The server's logic without sockets: connections, transfers, polls, notices, control
// commands, trace lines and retentive memory across a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ferrum/server_core.h"
#include "files/replace_file.h"
#include "ipc/message.h"
#include "temp_folder.h"

namespace merix::ferrum {
namespace {

using ::testing::HasSubstr;

// The count is given in bytes here, so it also sizes the zero-filled buffer: `byteItem(358, 10)`
// asks for ten bytes from address 358 and brings ten zero bytes for a read to overwrite. A write
// that needs other bytes sets `access.data` afterwards.
ListItem byteItem(uint32_t address, uint16_t count = 1) {
    ListItem item;
    item.access = MemoryAccess{kAreaSystem, address, count, std::vector<uint8_t>(count)};
    return item;
}

// The count is in words while the data is in bytes, low byte first: `{0xCAFE, 0xF00D}` gives count
// 2 and the bytes FE CA 0D F0. In a read list the values only size the buffer, which is why polls
// below pass `{0}`.
ListItem wordItem(uint32_t address, std::vector<uint16_t> values) {
    ListItem item;
    item.access = MemoryAccess{kAreaR, address, uint16_t(values.size()), {}};
    for (uint16_t v : values) {
        item.access.data.push_back(uint8_t(v & 0xFF));
        item.access.data.push_back(uint8_t(v >> 8));
    }
    return item;
}

// Bit 0 of the flags makes the list a write. Bit 0x02, checked in the poll tests, is left clear
// here and is set by the core in updates that carry data.
TransferListData list(bool isWrite, std::vector<ListItem> items) {
    TransferListData l;
    l.header.flags = isWrite ? 1 : 0;
    l.items = std::move(items);
    return l;
}

// gtest builds a new fixture for each test, so connections, polls and captured lines never carry
// over from one test to the next.
struct CoreFixture : ::testing::Test {
    // Declared before `core`, whose callbacks append to them: members are built in this order and
    // destroyed in reverse, so both vectors exist for as long as the core can log.
    std::vector<std::string> logs, traces;
    ServerCore core{builtInConfig(""), [this](const std::string& l) { logs.push_back(l); },
                    [this](const std::string& t) { traces.push_back(t); }};
};

TEST_F(CoreFixture, ConnectionsAreFreshNonzeroAndBelongToTheirClient) {
    const uint32_t a = core.openConnection(1, 0);
    const uint32_t b = core.openConnection(1, 0);
    const uint32_t c = core.openConnection(2, 1);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(core.openConnection(1, 2), 0u) << "only one link configured";
    EXPECT_EQ(core.connectionName(1, a), "PLC1");
    EXPECT_EQ(core.connectionName(2, a), std::nullopt) << "another client's connection";
    EXPECT_EQ(core.attach(1, a, true), 1u);
    EXPECT_EQ(core.attach(2, a, true), 0u);
    auto read = list(false, {byteItem(15)});
    // A foreign identifier gets the same result as the closed one further down, so a client cannot
    // tell from the answer whether another client holds it.
    EXPECT_EQ(core.transfer(2, a, read), kUnknownConnection);
    EXPECT_EQ(core.closeConnection(1, a), 1u);
    EXPECT_EQ(core.closeConnection(1, a), 0u);
    EXPECT_EQ(core.transfer(1, a, read), kUnknownConnection);
    // Otherwise a client still using an old identifier would silently reach whatever connection
    // was opened next.
    EXPECT_NE(core.openConnection(1, 0), a) << "a closed identifier is not handed out again";
}

TEST_F(CoreFixture, TransfersLoadDataAndTraceEveryItem) {
    const uint32_t id = core.openConnection(1, 0);
    auto read = list(false, {byteItem(15), byteItem(358, 10)});
    ASSERT_EQ(core.transfer(1, id, read), kOk);
    // Address 15 holds 90, which is 0x5A; the dump case for `system 15` below expects the same
    // byte.
    EXPECT_EQ(read.items[0].access.data[0], 90);
    EXPECT_EQ(read.items[1].access.data[0], 0x4A);
    // One line per item, and none from opening the connection.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_THAT(traces[0], HasSubstr(" conn=" + std::to_string(id) +
                                     " area=21 addr=15 count=1 bytes=1 dir=read result=0"));
    // Two words from 16383 would also need word 16384, so the list is refused. The code is
    // returned, stored in `info1` and traced as result=4; the trace counts 2 words as 4 bytes.
    auto bad = list(true, {wordItem(16383, {1, 2})});
    EXPECT_EQ(core.transfer(1, id, bad), kBadAddress);
    EXPECT_EQ(bad.header.info1, kBadAddress);
    EXPECT_THAT(traces.back(), HasSubstr("area=17 addr=16383 count=2 bytes=4 dir=write result=4"));
    // A list without items succeeds and still leaves one trace line, with dashes where an item's
    // area and address would be.
    auto empty = list(false, {});
    EXPECT_EQ(core.transfer(1, id, empty), kOk);
    EXPECT_THAT(traces.back(), HasSubstr("area=- addr=- count=0 bytes=0 dir=read result=0"));
}

// A list's first data is there as soon as it is registered; after that an update goes out only
// when the data, the result or the data flag changed.
TEST_F(CoreFixture, PollsCarryDataOnceInAndUpdateOnlyWhatChanged) {
    const uint32_t id = core.openConnection(1, 0);
    EXPECT_EQ(core.registerPoll(1, id, 77, list(true, {wordItem(5000, {1})})), 0u)
        << "write lists are not polled";
    EXPECT_EQ(core.registerPoll(1, id, 77, list(false, {byteItem(2047, 2)})), 0u)
        << "a list the PLC cannot serve";
    EXPECT_EQ(core.registerPoll(2, id, 77, list(false, {byteItem(266)})), 0u);
    // 77 is the client's own cookie and comes back with each update; the returned handle is what
    // `unregisterPoll` takes. Zero means refused, as in the three attempts above: a write list, a
    // range reaching past byte 2047, and a connection of another client.
    const uint32_t handle =
        core.registerPoll(1, id, 77, list(false, {byteItem(266), byteItem(265)}));
    ASSERT_NE(handle, 0u);

    // Registering already queued this update, so it is taken without a poll. Taking it makes it
    // the state that the next `pollAll` compares against.
    auto updates = core.takeUpdates(1);
    ASSERT_EQ(updates.size(), 1u) << "the first data at once";
    EXPECT_EQ(updates[0].client, 1u);
    EXPECT_EQ(updates[0].cookie, 77u);
    EXPECT_EQ(updates[0].list.header.flags & 0x02, 0x02);
    EXPECT_EQ(updates[0].list.header.info1, 0u);
    EXPECT_EQ(updates[0].list.items[0].access.data[0], 1) << "RUN";
    EXPECT_TRUE(core.pollAll().empty()) << "nothing changed";
    EXPECT_TRUE(core.pollAll().empty());

    // Both changes fall between two polls. The poll only sees that the PLC does not answer, so its
    // update still carries the old mode byte 1; the 2 for STOP shows up after the cable is
    // restored.
    core.control("mode TERM STOP");
    core.control("cable pull");
    updates = core.pollAll();
    ASSERT_EQ(updates.size(), 1u) << "the result changed";
    EXPECT_EQ(updates[0].list.header.info1, kNoAnswer);
    EXPECT_EQ(updates[0].list.header.flags & 0x02, 0x02) << "the last data stays";
    EXPECT_EQ(updates[0].list.items[0].access.data[0], 1);
    EXPECT_TRUE(core.pollAll().empty()) << "still no answer is nothing new";
    core.control("cable restore");
    updates = core.pollAll();
    // Result and data changed together and still make a single update.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].list.header.info1, 0u);
    EXPECT_EQ(updates[0].list.items[0].access.data[0], 2);
    EXPECT_EQ(updates[0].list.items[1].access.data[0], 0);
    core.control("mode RUN");
    updates = core.pollAll();
    ASSERT_EQ(updates.size(), 1u) << "the data changed";
    EXPECT_EQ(updates[0].list.items[0].access.data[0], 1);

    // A list registered while the PLC does not answer gets that at once, and its data later.
    core.control("cable pull");
    // Takes the first list's change to no answer out of the way, so that the update taken next can
    // only belong to the new list.
    ASSERT_EQ(core.pollAll().size(), 1u);
    // A PLC that does not answer is no reason to refuse a list, unlike an address it cannot serve.
    ASSERT_NE(core.registerPoll(1, id, 78, list(false, {byteItem(266)})), 0u);
    updates = core.takeUpdates(1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].list.header.info1, kNoAnswer);
    // No data was ever read for this list, so the flag is clear; the older list kept its flag
    // because it had earlier data to show.
    EXPECT_EQ(updates[0].list.header.flags & 0x02, 0);
    core.control("cable restore");
    updates = core.pollAll();
    // Both lists went from no answer to success. Index 1 relies on updates coming in order of
    // registration, which the next test checks by cookie.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].list.header.flags & 0x02, 0x02);

    EXPECT_EQ(core.unregisterPoll(2, id, handle), 0u);
    EXPECT_EQ(core.unregisterPoll(1, id, handle), 1u);
    // The mode byte at 266 is in both lists, so a list that had not really been unregistered would
    // make this two updates.
    core.control("mode STOP");
    ASSERT_EQ(core.pollAll().size(), 1u) << "only the list still registered";
}

// A client that is not ready keeps one unsent update per list, with the latest data.
TEST_F(CoreFixture, UpdatesOfAClientThatIsNotReadyAreCoalescedPerList) {
    const uint32_t id = core.openConnection(1, 0);
    const uint32_t other = core.openConnection(2, 0);
    ASSERT_NE(core.registerPoll(1, id, 10, list(false, {wordItem(5000, {0})})), 0u);
    ASSERT_NE(core.registerPoll(1, id, 11, list(false, {byteItem(266)})), 0u);
    ASSERT_NE(core.registerPoll(2, other, 20, list(false, {wordItem(5000, {0})})), 0u);
    // Tells `pollAll` which clients can take data now. Updates for the others stay in the core
    // until `takeUpdates` or a later poll that finds them ready.
    const auto onlyClient2 = [](ClientId client) { return client == 2; };
    for (uint16_t value = 1; value <= 3; ++value) {
        auto write = list(true, {wordItem(5000, {value})});
        ASSERT_EQ(core.transfer(2, other, write), kOk);
        const auto updates = core.pollAll(onlyClient2);
        // In the first round client 2 has its first data still unsent as well as the change to 1;
        // the two merge into one update.
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].client, 2u) << "the ready client is served every change";
    }
    const auto waiting = core.takeUpdates(1);
    ASSERT_EQ(waiting.size(), 2u) << "one update per list, not one per period";
    EXPECT_EQ(waiting[0].cookie, 10u);
    // The values 1 and 2 were overwritten while waiting and are never sent; 3 arrives as the bytes
    // 3, 0.
    EXPECT_EQ(waiting[0].list.items[0].access.data, (std::vector<uint8_t>{3, 0})) << "latest";
    // This list's data did not change during the rounds: what waits here is its first data.
    EXPECT_EQ(waiting[1].cookie, 11u);
    EXPECT_TRUE(core.takeUpdates(1).empty()) << "taken updates count as sent";
    EXPECT_TRUE(core.takeUpdates(2).empty());
}

TEST_F(CoreFixture, PollsOfOneClientAreBounded) {
    const uint32_t id = core.openConnection(1, 0);
    // The items are one byte each, so it is the number of items and not the byte total that gets
    // the list refused.
    std::vector<ListItem> tooMany(kMaxPollItems + 1, byteItem(266));
    EXPECT_EQ(core.registerPoll(1, id, 1, list(false, tooMany)), 0u);
    // 63 lists of 1000 bytes, then one that would pass 65536 bytes in all.
    for (int i = 0; i < 63; ++i) {
        // All lists share cookie 1, so a cookie need not be unique within a client.
        ASSERT_NE(core.registerPoll(1, id, 1, list(false, {byteItem(0, 1000)})), 0u) << i;
    }
    // 63 lists hold 63000 bytes; 1500 words add 3000 and make 66000, over 65536. The refusal must
    // use up neither bytes nor a place, or the 64th list below would fail.
    EXPECT_EQ(core.registerPoll(1, id, 1, list(false, {wordItem(0, std::vector<uint16_t>(1500))})),
              0u);
    EXPECT_NE(core.registerPoll(1, id, 1, list(false, {byteItem(0, 1)})), 0u) << "the 64th";
    // At 63002 bytes this would fit, so here the limit on the number of lists decides.
    EXPECT_EQ(core.registerPoll(1, id, 1, list(false, {byteItem(0, 1)})), 0u) << "the 65th";
    const uint32_t other = core.openConnection(2, 0);
    EXPECT_NE(core.registerPoll(2, other, 1, list(false, {byteItem(0, 1)})), 0u)
        << "limits are per client";
}

TEST_F(CoreFixture, DroppedClientLosesConnectionsAndPolls) {
    const uint32_t id = core.openConnection(1, 0);
    ASSERT_NE(core.registerPoll(1, id, 5, list(false, {byteItem(266)})), 0u);
    // The one call has to release everything the client held; nothing is closed or unregistered
    // one by one first.
    core.dropClient(1);
    EXPECT_EQ(core.pollCount(), 0u);
    EXPECT_EQ(core.connectionName(1, id), std::nullopt);
}

TEST_F(CoreFixture, ModeAndCableChangesNoticeTheLinksClients) {
    const uint32_t id = core.openConnection(1, 0);
    // Client 1 became known by opening a connection. Client 2 is only noted, so it gets the
    // `notify` at the end but none of the link's own notices.
    core.noteClient(2);  // connected, no connection to the link
    ControlReply reply = core.control("mode TERM RUN");
    ASSERT_TRUE(reply.ok);
    ASSERT_EQ(reply.notices.size(), 1u);
    EXPECT_EQ(reply.notices[0].client, 1u);
    EXPECT_EQ(reply.notices[0].p1, kNoticeModeChanged);
    // The shift binds tighter than the or: 2 | 768, which is 770.
    EXPECT_EQ(reply.notices[0].p2, 2u | 3u << 8);
    EXPECT_TRUE(core.control("mode TERM RUN").notices.empty()) << "no change, no notice";
    reply = core.control("cable pull");
    ASSERT_EQ(reply.notices.size(), 1u);
    EXPECT_EQ(reply.notices[0].p1, kNoticeCableChanged);
    EXPECT_EQ(reply.notices[0].p2, 1u);
    auto read = list(false, {byteItem(15)});
    // A pulled cable leaves the connection open: the result is no answer, not an unknown
    // connection.
    EXPECT_EQ(core.transfer(1, id, read), kNoAnswer);
    reply = core.control("notify 5 7");
    EXPECT_EQ(reply.notices.size(), 2u) << "every client";
    EXPECT_EQ(reply.notices[1].p1, 5u);
    EXPECT_EQ(reply.notices[1].p2, 7u);
}

TEST_F(CoreFixture, ControlCommandsAnswerOrExplain) {
    // `text` need only occur somewhere in the reply, for refusals as well as for answers.
    struct Case {
        const char* line;
        bool ok;
        const char* text;
    };
    // The cases run in order on one core, so a setting made by one is still there for the next.
    // Links are numbered from 1 in commands, though `plc(0)` is the first in code. Dumps show R
    // addresses in decimal and octal, eight words a row: R07470 is 7*512 + 4*64 + 7*8 = 3896, and
    // the last row of 512 words starts at 504, R00770.
    const std::vector<Case> cases = {
        {"status", true, "link 1 \"PLC1\" type 90 mode RUN cable in"},
        {"@1 latency 250", true, "latency 250 ms"},
        {"latency 60001", false, "latency is 0 to 60000"},
        {"dump r R7470 3", true, " 3896 R07470  0680 0700 0780"},
        {"dump system 15 1", true, "0x00F  5A"},
        {"dump r 16383 2", false, "outside"},
        {"dump r 0 512", true, "  504 R00770  0000"},
        {"dump system 0 513", false, "at most 512"},
        {"mode PAUSE", false, "mode is"},
        {"@2 status", false, "no link 2"},
        {"fail-write x", false, "fail-write takes a count"},
        {"launch rockets", false, "unknown command"},
        {"", false, "empty command"},
        {"help", true, "fail-write N"},
    };
    for (const Case& c : cases) {
        const ControlReply reply = core.control(c.line);
        EXPECT_EQ(reply.ok, c.ok) << c.line;
        EXPECT_THAT(reply.text, HasSubstr(c.text)) << c.line;
        // The reply has to fit the IPC string response. The 512-word dump, the largest accepted,
        // is the case that tries this hardest.
        EXPECT_LE(reply.text.size(), ipc::IPCGetStringResp::kMaxLength) << c.line;
    }
    // Still 250 from the second case: the refused 60001 must not have changed it.
    EXPECT_EQ(core.latencyOf(1, core.openConnection(1, 0)), 250u);
    // The core only reports the request in its reply; it goes on existing, and ending the process
    // is up to the caller.
    EXPECT_TRUE(core.control("shutdown").shutdown);
}

TEST(ServerCoreRestart, WrittenMemorySurvivesAndAForeignStateIsRefusedWithALogLine) {
    const test::TempFolder dir;
    const std::string state = dir.file("plc1.state");
    std::vector<std::string> logs;
    auto log = [&](const std::string& l) { logs.push_back(l); };
    {
        // Each core lives in its own block, so that it lets go of the state file before the next
        // one opens it. Two at once would fail, as the end of this test shows.
        ServerCore core(builtInConfig(state), log);
        ASSERT_TRUE(core.openStateFiles(nullptr));
        const uint32_t id = core.openConnection(1, 0);
        auto write = list(true, {wordItem(5000, {0xCAFE, 0xF00D})});
        ASSERT_EQ(core.transfer(1, id, write), kOk);
    }
    {
        ServerCore core(builtInConfig(state), log);
        ASSERT_TRUE(core.openStateFiles(nullptr));
        EXPECT_EQ(core.plc(0).rMemory()[5000], 0xCAFE);
        EXPECT_EQ(core.plc(0).rMemory()[5001], 0xF00D);
    }
    // The same file under another type code: opening still succeeds, but memory starts at zero and
    // the old file is set aside as `.refused` instead of being overwritten.
    LinkConfig other;
    other.typeCode = 124;
    other.stateFile = state;
    logs.clear();
    {
        ServerCore core(ServerConfig{{other}}, log);
        ASSERT_TRUE(core.openStateFiles(nullptr));
        EXPECT_EQ(core.plc(0).rMemory()[5000], 0);
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_THAT(logs[0], HasSubstr("refused"));
    EXPECT_TRUE(std::filesystem::exists(state + ".refused"));

    // A hard kill in the middle of a save leaves its temporary file (FILE.tmp from earlier
    // versions): the next start removes them, and nothing else.
    std::ofstream(state + ".tmp") << "half a state";
    std::ofstream(state + ".tmp-4711") << "half a state";
    // The suffix is not a number, unlike that of `.tmp-4711`, so the cleanup must leave this file
    // alone.
    std::ofstream(state + ".tmp-other") << "not ours";
    logs.clear();
    {
        ServerCore core(builtInConfig(state), log);
        ASSERT_TRUE(core.openStateFiles(nullptr));
    }
    EXPECT_FALSE(std::filesystem::exists(state + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(state + ".tmp-4711"));
    EXPECT_TRUE(std::filesystem::exists(state + ".tmp-other"));
    // At least two, because only the first two lines matter here; the numbered file is reported
    // before the plain `.tmp`.
    ASSERT_GE(logs.size(), 2u);
    EXPECT_THAT(logs[0], HasSubstr("removed " + state + ".tmp-4711"));
    EXPECT_THAT(logs[1], HasSubstr("removed " + state + ".tmp left by an unfinished save"));

    // While a core holds the state file, a second one touches nothing of it: a temporary file
    // there may be a save in progress.
    ServerCore holder(builtInConfig(state), log);
    ASSERT_TRUE(holder.openStateFiles(nullptr));
    std::ofstream(state + ".tmp-4712") << "a save in progress";
    ServerCore second(builtInConfig(state), log);
    std::string error;
    // `holder` is still alive and keeps the file in use. The caller gets the reason through the
    // pointer, which the other calls leave null.
    EXPECT_FALSE(second.openStateFiles(&error));
    EXPECT_EQ(error, "state file " + state + " is in use by another server");
    EXPECT_TRUE(std::filesystem::exists(state + ".tmp-4712"));
}

// A write whose state cannot be saved is not made: whichever step of the save fails, it is
// answered as failed, the PLC (memory, the module following its pointer word, a pending fault)
// stays as before, and a restart finds the state of the last write that was answered done.
TEST(ServerCoreRestart, AWriteWhoseStateCannotBeSavedIsRefusedAndChangesNothing) {
    // `sync` is absent because a failed flush does not refuse the write; the last test covers it.
    const files::ReplaceFault faults[] = {files::ReplaceFault::createTemp,
                                          files::ReplaceFault::writeHalf,
                                          files::ReplaceFault::rename};
    for (const files::ReplaceFault fault : faults) {
        SCOPED_TRACE(int(fault));
        // A new folder for each fault, so no state file or leftover of the previous round can
        // affect the result.
        const test::TempFolder dir;
        const std::string state = dir.file("plc1.state");
        std::vector<std::string> logs;
        auto log = [&](const std::string& l) { logs.push_back(l); };
        const uint16_t pointerWord = familyOf(90)->pointerWordOf(0);
        {
            ServerCore core(builtInConfig(state), log);
            ASSERT_TRUE(core.openStateFiles(nullptr));
            const uint32_t id = core.openConnection(1, 0);
            auto kept = list(true, {wordItem(5000, {0x1111})});
            ASSERT_EQ(core.transfer(1, id, kept), kOk);
            const uint16_t base = core.plc(0).modules().at(0).base();
            // Arms two write faults. The refused write below must not use one up, so the count has
            // to read 2 afterwards.
            core.control("fail-write 2");

            logs.clear();
            // The second item would move module 0 by 256 by changing its pointer word. With both
            // in one list, the checks below show that neither item is applied, not even in part.
            auto lost = list(
                true, {wordItem(5000, {0x2222}), wordItem(pointerWord, {uint16_t(base + 256)})});
            {
                // The fault lasts until the closing brace, so it covers this one transfer only.
                const files::ScopedReplaceFault failing(fault);
                EXPECT_EQ(core.transfer(1, id, lost), kStateNotSaved);
            }
            EXPECT_EQ(lost.header.info1, kStateNotSaved);
            EXPECT_EQ(core.plc(0).rMemory()[5000], 0x1111);
            EXPECT_EQ(core.plc(0).rMemory()[pointerWord], base);
            EXPECT_EQ(core.plc(0).modules().at(0).base(), base);
            EXPECT_EQ(core.plc(0).pendingWriteFault(), 2u);
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_THAT(logs[0], HasSubstr("retentive memory not saved"));

            // Reads, and writes outside R memory, never need a save.
            auto read = list(false, {wordItem(5000, {0})});
            auto request = list(true, {byteItem(kCpuInfoRequest)});
            // `byteItem` fills its data with zeros, so the value to write is set by hand.
            request.items[0].access.data = {1};
            // The fault is active again, so an attempt to save would fail these transfers. Being
            // declared after `core`, it ends before the core is destroyed, which then runs without
            // it.
            const files::ScopedReplaceFault failing(fault);
            EXPECT_EQ(core.transfer(1, id, read), kOk);
            EXPECT_EQ(core.transfer(1, id, request), kOk);
        }
        // Checked only after the block, since a running core may keep a temporary file beside the
        // state.
        EXPECT_EQ(files::leftoverTemporaries(state), std::vector<std::filesystem::path>{})
            << "what a save needs beside the state goes with the core";
        ServerCore restarted(builtInConfig(state), log);
        ASSERT_TRUE(restarted.openStateFiles(nullptr));
        EXPECT_EQ(restarted.plc(0).rMemory()[5000], 0x1111);
    }
}

// A save is in place before its reply; the flush to the disk comes later, once for all saves
// since, and its failure costs no answered write.
TEST(ServerCoreRestart, SavesAreInPlaceAtOnceAndReachTheDiskTogetherLater) {
    const test::TempFolder dir;
    const std::string state = dir.file("plc1.state");
    std::vector<std::string> logs;
    auto log = [&](const std::string& l) { logs.push_back(l); };
    {
        ServerCore core(builtInConfig(state), log);
        ASSERT_TRUE(core.openStateFiles(nullptr));
        // Opening the state file leaves nothing waiting for a flush, so the flag below comes from
        // the writes alone.
        EXPECT_FALSE(core.stateUnsynced());
        const uint32_t id = core.openConnection(1, 0);
        for (uint16_t value : {1, 2, 3}) {
            auto write = list(true, {wordItem(5000, {value})});
            ASSERT_EQ(core.transfer(1, id, write), kOk);
        }
        // Three saves are waiting, and the single `syncState` below settles them all.
        EXPECT_TRUE(core.stateUnsynced());
        core.syncState();
        EXPECT_FALSE(core.stateUnsynced());

        auto write = list(true, {wordItem(5000, {4})});
        ASSERT_EQ(core.transfer(1, id, write), kOk);
        logs.clear();
        // Set only after the write was answered, so the fault can hit nothing but the flush.
        const files::ScopedReplaceFault failing(files::ReplaceFault::sync);
        core.syncState();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_THAT(logs[0], HasSubstr("not flushed to the disk"));
    }
    ServerCore restarted(builtInConfig(state), log);
    ASSERT_TRUE(restarted.openStateFiles(nullptr));
    // The write of 4 had replaced the file before its reply, so the failed flush cost a log line
    // and not the value.
    EXPECT_EQ(restarted.plc(0).rMemory()[5000], 4);
}

}  // namespace
}  // namespace merix::ferrum
