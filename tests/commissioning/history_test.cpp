// The history file: one JSON object a line, the newest entries kept, replaced whole, and safe
// when several writers add at once.
#include "commissioning/history.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "files/replace_file.h"
#include "temp_folder.h"

namespace merix::history {
namespace {

// The result depends on n alone, so a test can call it again for the value it expects. Odd n is a
// read and even n a write, and a multiple of 3 has failed: sample(3) is a failed read, sample(4) a
// write that succeeded. The quotes, the Chinese text and the line break in the failure are there
// because a one-line JSON form has to escape or carry them.
HistoryEntry sample(int n) {
    HistoryEntry e;
    // The remainder keeps the seconds at two digits, so sample(2) and sample(12) share a time. The
    // difference below holds n itself and still tells them apart.
    e.time = "2026-12-19T00:41:0" + std::to_string(n % 10) + "Z";
    e.link = "2";
    e.plcName = "Line \"B\" 二号线";
    e.series = "RM-6系列";
    e.slot = 1;
    e.startAddress = "3200";
    e.operation = n % 2 ? "read" : "write";
    e.ok = n % 3 != 0;
    e.failure = e.ok ? "" : "写入输入模式失败!\r\n";
    e.differences = {{"IN:0 计数器预设值", "1111", std::to_string(n)}};
    return e;
}

TEST(HistoryJson, EveryFieldSurvivesOneLine) {
    // 0 is a failed write whose failure text ends in a line break, 1 a read and 2 a write that
    // both succeeded. The line break must come out escaped, or one entry would take up two lines.
    for (int n : {0, 1, 2}) {
        const HistoryEntry entry = sample(n);
        const std::string line = toJsonLine(entry);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(parseJsonLine(line), entry) << line;
    }
    HistoryEntry unknown = sample(1);
    // Unknown differences and a known but empty list are two different states, and the flag has to
    // survive the line for a reader to tell them apart.
    unknown.differencesKnown = false;
    unknown.differences.clear();
    EXPECT_EQ(parseJsonLine(toJsonLine(unknown)), unknown);
    // A name the PLC cut inside a character is kept readable, not thrown at the writer.
    HistoryEntry cut = sample(1);
    // These are the first two bytes of a three-byte UTF-8 character. Only the part before them is
    // compared, so what takes the place of the cut bytes is left open.
    cut.plcName = "Line \xE4\xBA";
    const std::optional<HistoryEntry> back = parseJsonLine(toJsonLine(cut));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->plcName.substr(0, 5), "Line ");
}

TEST(HistoryJson, LinesThatAreNoEntryAreRefused) {
    // Three kinds of refusal: text that is not JSON, JSON that is no object, and objects that lack
    // fields an entry needs.
    for (const char* line : {"", "{", "[]", "null", "42", "{\"time\":\"x\"}", "not json",
                             "{\"operation\":\"write\"}"}) {
        EXPECT_FALSE(parseJsonLine(line).has_value()) << line;
    }
}

TEST(HistoryPath, FollowsTheUsersStateFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string path;
    };
    // The last case sets XDG_STATE_HOME to an empty string, which has to count as not set. Taken
    // literally it would put the history below the root folder.
    const Case cases[] = {
        {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}}, "/s/z4-merix/history.jsonl"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/state/z4-merix/history.jsonl"},
        {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.local/state/z4-merix/history.jsonl"},
    };
    for (const Case& c : cases) {
        // Gives nullopt for a name that is not in the map but an empty string for one set to
        // nothing, so the second and third case really reach historyPath as different input.
        const auto lookup = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        EXPECT_EQ(historyPath(lookup).generic_string(), c.path);
    }
}

class HistoryFileTest : public ::testing::Test {
  protected:
    // The tests leave it to the first addition to create the "state" folder.
    std::filesystem::path path() const { return folder.path() / "state" / "history.jsonl"; }
    test::TempFolder folder;
};

TEST_F(HistoryFileTest, KeepsTheNewestEntriesAndTheOldLinesAsWritten) {
    EXPECT_EQ(readHistory(path())->entries.size(), 0u);  // none yet: an empty history
    ASSERT_TRUE(appendHistory(path(), sample(1), 3));
    // An entry of a later version with a key this one does not know, and a broken line.
    std::string bytes = *test::readFile(path());
    // Position 1 is just behind the opening brace, so the line stays valid JSON with one key more.
    const std::string later = toJsonLine(sample(2)).insert(1, "\"operator\":\"Li\",");
    bytes += later + "\n{broken\n";
    ASSERT_TRUE(test::writeFile(path(), bytes));
    EXPECT_EQ(readHistory(path())->unreadable, 1u);

    // The limit of 3 is filled by sample(1), the later line and this entry. The broken line goes
    // when the file is rewritten, while the later line must keep its unknown key, which it would
    // lose if it were parsed and written out again.
    ASSERT_TRUE(appendHistory(path(), sample(3), 3));
    std::string text = *test::readFile(path());
    EXPECT_NE(text.find(later + "\n"), std::string::npos) << "kept byte for byte";
    EXPECT_EQ(text.find("{broken"), std::string::npos) << "dropped on the way";

    // Three more additions at a limit of 3 push out everything older, the line with the unknown
    // key included.
    for (int n = 4; n <= 6; ++n)
        ASSERT_TRUE(appendHistory(path(), sample(n), 3));
    const std::optional<HistoryFile> history = readHistory(path());
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->unreadable, 0u);
    EXPECT_EQ(history->entries, (std::vector<HistoryEntry>{sample(4), sample(5), sample(6)}));
}

TEST_F(HistoryFileTest, TheFileStaysWithinItsByteBound) {
    // Room for the last three lines, not for a fourth.
    std::size_t bound = 0;
    // The 1 is for the line break that ends each line. The sum is exactly the size of the three
    // lines, so a file that just reaches the bound must still be accepted.
    for (int n = 3; n <= 5; ++n)
        bound += toJsonLine(sample(n)).size() + 1;
    // The count limit is left at its default, so that the byte bound alone decides what is
    // dropped.
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(appendHistory(path(), sample(n), kHistoryLimit, nullptr, bound));
    const std::optional<HistoryFile> history = readHistory(path());
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->entries, (std::vector<HistoryEntry>{sample(3), sample(4), sample(5)}));
    // An entry larger than the bound alone is still kept, alone.
    ASSERT_TRUE(appendHistory(path(), sample(6), kHistoryLimit, nullptr, 10));
    EXPECT_EQ(readHistory(path())->entries, std::vector<HistoryEntry>{sample(6)});
}

TEST_F(HistoryFileTest, AFailedReplacementLeavesTheOldHistory) {
    ASSERT_TRUE(appendHistory(path(), sample(1)));
    const std::string before = *test::readFile(path());
    for (files::ReplaceFault fault :
         {files::ReplaceFault::createTemp, files::ReplaceFault::writeHalf,
          files::ReplaceFault::sync, files::ReplaceFault::rename}) {
        // Lives for one pass of the loop, so one fault has ended before the next is set and the
        // checks behind the loop run without any.
        const files::ScopedReplaceFault failing(fault);
        std::string reason;
        EXPECT_FALSE(appendHistory(path(), sample(2), kHistoryLimit, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(*test::readFile(path()), before);
    }
    // Looked at once behind the loop, which is enough: a temporary file left by any of the four
    // faults would still be there.
    EXPECT_TRUE(files::leftoverTemporaries(path()).empty());
}

// A writer that remembers what it wrote still sees every change made behind it.
TEST_F(HistoryFileTest, AWriterSeesWhatOthersDidBetweenItsAdditions) {
    const std::string later = toJsonLine(sample(9)).insert(1, "\"operator\":\"Li\",");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> meanwhile;
        std::vector<HistoryEntry> expected;  // after the writer's additions of 1 and 3
    };
    // Each change makes what the writer remembers wrong in another way. After the removal
    // sample(1) must not come back from its memory, and after the edit the broken line must be
    // gone, as the check for 0 unreadable lines asks.
    const std::vector<Case> cases = {
        {"nothing", [](const auto&) {}, {sample(1), sample(3)}},
        {"another writer adds",
         [](const auto& p) { ASSERT_TRUE(appendHistory(p, sample(2))); },
         {sample(1), sample(2), sample(3)}},
        {"an edit in place",
         [&](const auto& p) {
             std::ofstream(p, std::ios::binary | std::ios::app) << later << "\n{broken\n";
         },
         {sample(1), *parseJsonLine(later), sample(3)}},
        {"the file removed", [](const auto& p) { std::filesystem::remove(p); }, {sample(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left. For the first case there is no file yet, and remove
        // then just returns false.
        std::filesystem::remove(path());
        HistoryWriter writer(path());
        ASSERT_TRUE(writer.append(sample(1)));
        c.meanwhile(path());
        ASSERT_TRUE(writer.append(sample(3)));
        const std::optional<HistoryFile> history = readHistory(path());
        ASSERT_TRUE(history.has_value());
        EXPECT_EQ(history->unreadable, 0u);
        EXPECT_EQ(history->entries, c.expected);
    }
}

TEST_F(HistoryFileTest, AWriterWhoseReplacementFailedWritesTheFileAsItIs) {
    // The limit of 2 makes a wrong memory visible. If the writer took the failed sample(2) as
    // written, adding sample(3) would push out sample(1) and leave 2 and 3 instead of 1 and 3.
    HistoryWriter writer(path(), 2);
    ASSERT_TRUE(writer.append(sample(1)));
    {
        const files::ScopedReplaceFault failing(files::ReplaceFault::rename);
        EXPECT_FALSE(writer.append(sample(2)));
    }
    ASSERT_TRUE(writer.append(sample(3)));
    EXPECT_EQ(readHistory(path())->entries, (std::vector<HistoryEntry>{sample(1), sample(3)}));
}

TEST_F(HistoryFileTest, WritersAddingAtOnceLoseNoEntry) {
    constexpr int kWriters = 8, kEach = 15;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // Half add as single commands do, half through a writer that remembers what it wrote.
        writers.emplace_back([&, w] {
            HistoryWriter writer(path());
            for (int i = 0; i < kEach; ++i) {
                // All writers add the same 15 samples, so the link is what shows whose entry a
                // line is.
                HistoryEntry e = sample(i);
                e.link = std::to_string(w);
                EXPECT_TRUE(w % 2 ? writer.append(e) : appendHistory(path(), e));
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    const std::optional<HistoryFile> history = readHistory(path());
    ASSERT_TRUE(history.has_value());
    std::map<std::string, int> perWriter;
    for (const HistoryEntry& e : history->entries)
        ++perWriter[e.link];
    // 8 writers with 15 entries each make 120. The total together with 15 for each link rules out
    // lost entries as well as doubled ones.
    EXPECT_EQ(history->entries.size(), std::size_t(kWriters * kEach));
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(perWriter[std::to_string(w)], kEach) << w;
}

}  // namespace
}  // namespace merix::history
