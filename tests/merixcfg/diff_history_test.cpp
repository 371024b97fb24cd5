// `merixcfg diff` and `merixcfg history` in-process: the caption-and-value tables and the exit
// statuses scripts rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "commissioning/history.h"
#include "config/config_file.h"
#include "config_samples.h"
#include "merixcfg/merixcfg.h"
#include "temp_folder.h"

namespace merix::cli {
namespace {

// What one run leaves behind: the exit status and the full text of both output streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Calls the command's entry point inside the test process with string streams in place of the real
// ones, so a test can compare exact text without starting a program.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runMerixcfg(args, out, err);
    return {status, out.str(), err.str()};
}

class DiffTest : public ::testing::Test {
  protected:
    // The extension in `name` picks the format: .txt gives the text form, .cfg the binary one. The
    // check is EXPECT because ASSERT needs a function returning void, so a failed save still
    // returns the path.
    std::string save(const ModuleConfig& config, const std::string& name) const {
        const std::string path = folder.file(name);
        EXPECT_TRUE(saveConfigFile(config, path));
        return path;
    }
    test::TempFolder folder;
};

TEST_F(DiffTest, EqualFilesOfEitherFormatSayNothingAndExitZero) {
    const ModuleConfig full = samples::fullConfiguration();
    const std::string text = save(full, "a.txt"), binary = save(full, "a.cfg");
    // Text against binary in both orders, then a file against itself: neither the format nor the
    // argument order may count as a difference.
    for (const auto& [a, b] :
         {std::pair(text, binary), std::pair(binary, text), std::pair(text, text)}) {
        const Outcome r = run({"diff", a, b});
        EXPECT_EQ(r.status, 0) << a << " " << b << r.out << r.err;
        EXPECT_EQ(r.out, "");
    }
    // With --defaults a single file is enough, as the start values take the place of the other
    // one.
    EXPECT_EQ(run({"diff", "--defaults", save(samples::startRecord(), "s.txt")}).status, 0);
}

TEST_F(DiffTest, DifferencesAreATableOfCaptionAndBothValues) {
    ModuleConfig changed = samples::startRecord();
    changed.inputMode[1] = 1;
    // Speeds are digit-coded, so 0x55 must appear in the table as 55 and not as 85.
    changed.profile[0].startSpeed = 0x55;
    const std::string a = save(samples::startRecord(), "a.txt");
    const std::string b = save(changed, "b.txt");
    const Outcome r = run({"diff", a, b});
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // One heading and one row for each of the two changed fields; equal fields get no row.
    ASSERT_EQ(rows.size(), 3u) << r.out;
    // Columns are padded by display width, where a Chinese character takes two cells. The widest
    // caption, "OUT:0 启动速度", takes 6 + 8 = 14 cells, and a gap of two makes 16.
    EXPECT_EQ(rows[0], "参数            " + a + "  " + b);
    EXPECT_EQ(rows[1].substr(0, 16), "IN:1            ");
    // The heading, the path of the first file, sets the width of the first value column. "未 分 配"
    // fills 3 * 2 + 2 = 8 cells, hence the padding of a.size() - 8.
    EXPECT_EQ(rows[1].substr(16), "未 分 配" + std::string(a.size() - 8, ' ') + "  单相计数通道2");
    EXPECT_EQ(rows[2], "OUT:0 启动速度  40" + std::string(a.size() - 2, ' ') + "  55");

    // Two binary files also compare the module's start addresses.
    ModuleConfig moved = samples::startRecord();
    // Addresses are printed in octal: 2048 is 4 * 512, shown as R4000, and the start value 1920 is
    // 3 * 512 + 6 * 64, shown as R3600.
    moved.slotBase[2] = 2048;
    const Outcome binaries =
        run({"diff", save(samples::startRecord(), "a.cfg"), save(moved, "b.cfg")});
    EXPECT_EQ(binaries.status, 1);
    EXPECT_NE(binaries.out.find("模块起始地址 Slot2  R3600"), std::string::npos) << binaries.out;
    EXPECT_NE(binaries.out.find("R4000"), std::string::npos) << binaries.out;
}

// Status 1 is reserved for "the files differ", so a script can tell a real difference from a
// command that could not compare.
TEST_F(DiffTest, TroubleIsStatusTwoNeverOne) {
    const std::string good = save(samples::startRecord(), "a.txt");
    folder.write("bad.cfg", "not a configuration");
    folder.write("odd.ini", "x");
    // Wrong argument counts, a missing file, a .cfg with the wrong contents, an extension that
    // names no format, and --raw with a single file.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", good},
                                                 {"diff", good, good, good},
                                                 {"diff", good, folder.file("missing.txt")},
                                                 {"diff", folder.file("bad.cfg"), good},
                                                 {"diff", good, folder.file("odd.ini")},
                                                 {"diff", "--raw", good}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        // Standard output stays empty, so a script that captures the table never gets part of one.
        EXPECT_EQ(r.out, "");
    }
}

class HistoryCommandTest : public ::testing::Test {
  protected:
    // Sends the history file into this test's own folder, so runs neither read nor change the
    // user's history. The member `folder` is constructed before this body runs, so its path is
    // ready.
    HistoryCommandTest() { ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1); }
    ~HistoryCommandTest() override { ::unsetenv("XDG_STATE_HOME"); }
    test::TempFolder folder;
};

TEST_F(HistoryCommandTest, ShowsEachTransferAndWithDetailsWhatItChanged) {
    // The first newline is also the last character, which means the output is a single line.
    EXPECT_EQ(run({"history"}).out.find('\n'), run({"history"}).out.size() - 1)
        << "no history: the heading alone";
    history::HistoryEntry read;
    read.time = "2026-12-19T00:10:00Z";
    read.plcName = "Line A";
    read.slot = 0;
    read.startAddress = "3200";
    read.operation = "read";
    read.ok = true;
    // Copies keep the fields that do not matter here equal, so each entry differs just in what its
    // row is meant to show.
    history::HistoryEntry write = read;
    write.time = "2026-12-19T00:11:00Z";
    write.link = "2";
    write.operation = "write";
    write.ok = false;
    write.failure = "写入输入模式失败!";
    // Makes --details print that the earlier configuration is unknown, where a list of changes
    // would otherwise stand.
    write.differencesKnown = false;
    // Copied from `read`, not `write`, so the link is unset again and shows as "-", and `ok` is
    // true.
    history::HistoryEntry third = read;
    third.time = "2026-12-19T00:12:00Z";
    third.operation = "write";
    third.differences = {{"IN:0 计数器预设值", "0", "2468"}};
    for (const auto& e : {read, write, third})
        ASSERT_TRUE(history::appendHistory(history::historyPath(), e));

    const Outcome table = run({"history"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out,
              "时间                  连接  PLC名称  槽  起始地址  操作  结果\n"
              "2026-12-19T00:10:00Z  -     Line A   0   R3200     读出  成功\n"
              "2026-12-19T00:11:00Z  2     Line A   0   R3200     写入  失败：写入输入模式失败!\n"
              "2026-12-19T00:12:00Z  -     Line A   0   R3200     写入  成功\n");
    // --last 2 drops the oldest entry and keeps the remaining two in the order they were appended.
    // Detail lines are indented below their own row.
    const Outcome details = run({"history", "--details", "--last", "2"});
    EXPECT_EQ(details.out,
              "时间                  连接  PLC名称  槽  起始地址  操作  结果\n"
              "2026-12-19T00:11:00Z  2     Line A   0   R3200     写入  失败：写入输入模式失败!\n"
              "    PLC中原有的配置未知\n"
              "2026-12-19T00:12:00Z  -     Line A   0   R3200     写入  成功\n"
              "    IN:0 计数器预设值 0 → 2468\n");
    // --last without a number, --last with something that is not a number, and a stray argument
    // are usage errors.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"history", "--last"},
                                                 {"history", "--last", "x"},
                                                 {"history", "extra"}}) {
        EXPECT_EQ(run(args).status, 2);
    }
}

}  // namespace
}  // namespace merix::cli
