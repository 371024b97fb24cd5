// The commissioning commands as processes against ferrum: a batch write to sixteen links with
// injected faults, the history every write and read leaves, and the commissioning report as a
// PDF rendered to pictures and as HTML.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "commissioning/history.h"
#include "config/config_file.h"
#include "config_samples.h"
#include "ferrum_harness.h"

#ifndef MERIX_MERIXCFG_PATH
#error "MERIX_MERIXCFG_PATH names the merixcfg executable"
#endif

namespace merix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A run of merixcfg with its two streams apart, waited for longer than a single transfer takes.
struct CliRun {
    // The value -1 marks a run that did not finish; it equals none of the exit codes 0, 1 and 2
    // that the tests expect.
    int exitCode = -1;
    std::string out, err;
};

// Waits up to 60 seconds for the process and collects both streams meanwhile. A program that
// cannot be started takes the same path as one that hangs, since waitForFinished returns false for
// both.
CliRun merixcfg(const QStringList& args) {
    QProcess process;
    process.start(MERIX_MERIXCFG_PATH, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The second wait lets the killed process end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return {-1, "", "did not finish"};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// "Line 01" .. "Line 16".
std::string lineName(int n) {
    return (n < 10 ? "Line 0" : "Line ") + std::to_string(n);
}

// The sections stand in ascending order so that link n bears the name lineName(n). The tests rely
// on this when they mix numbers and names for the same link.
std::string sixteenLinks() {
    std::string config;
    for (int n = 1; n <= 16; ++n) {
        config += "[link " + lineName(n) + "]\ntype = 90\nmode = STOP\n";
    }
    return config;
}

// Every test keeps its history in its own folder, never in the user's.
class CommissioningFerrumTest : public ::testing::Test {
  protected:
    // Has to happen before merixcfg is started: a QProcess without an environment of its own
    // passes on this process's variables, so the commands write their history where
    // historyEntries() reads it. The member dir is already built when this body runs.
    CommissioningFerrumTest() {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
    }
    ~CommissioningFerrumTest() override { qunsetenv("XDG_STATE_HOME"); }

    QString file(const QString& name) const { return dir.filePath(name); }
    // ASSERT_TRUE needs a function returning void, and a failure ends only this helper, not the
    // calling test.
    void save(const ModuleConfig& config, const QString& name) const {
        ASSERT_TRUE(saveConfigFile(config, file(name).toStdString()));
    }
    // Opening with WriteOnly empties the file, so each call replaces the previous plan. The QFile
    // closes at the end of the function, which flushes the text before merixcfg reads it.
    void writePlan(const std::string& text) const {
        QFile plan(file("plan.txt"));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        plan.write(text.c_str());
    }
    // A history that cannot be read comes back as an empty list, so it shows up as wrong counts in
    // the calling test.
    std::vector<history::HistoryEntry> historyEntries() const {
        const auto history =
            history::readHistory(dir.filePath("state/z4-merix/history.jsonl").toStdString());
        return history ? history->entries : std::vector<history::HistoryEntry>{};
    }

    // Holds one test's configurations, plans, reports and state folder, and is deleted with its
    // contents along with the fixture.
    QTemporaryDir dir;
};

TEST_F(CommissioningFerrumTest, WriteAllWritesAndVerifiesSixteenLinksAndNamesEachFailure) {
    Ferrum ferrum(sixteenLinks());
    ASSERT_TRUE(ferrum.up());
    save(samples::fullConfiguration(), "press.txt");
    save(samples::startRecord(), "start.cfg");
    // Link 3 refuses its fourth write (a counter block), link 7 does not answer at all.
    ASSERT_EQ(ferrum.ctl({"--link", "3", "fail-write", "4"}).first, 0);
    // Without a cable no connection comes about, so link 7 fails earlier than link 3 and leaves no
    // write entry in the history.
    ASSERT_EQ(ferrum.ctl({"--link", "7", "cable", "pull"}).first, 0);
    std::string plan = "# sixteen presses\n";
    for (int n = 1; n <= 16; ++n) {
        // Half by number, half by name; odd links get the full configuration.
        plan += (n % 2 ? std::to_string(n) : "\"" + lineName(n) + "\"") + " 0 " +
                (n % 2 ? "press.txt" : "start.cfg") + "  # press " + std::to_string(n) + "\n";
    }
    writePlan(plan);

    // With five jobs for sixteen links the entries may finish in any order, yet the rows are
    // expected in the plan's order.
    const CliRun run = merixcfg({"plc", "write-all", file("plan.txt"), "--jobs", "5"});
    // Exit code 1 says the plan was carried out but some entries failed; a plan refused beforehand
    // gives 2, as the next test expects.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An ASSERT, because the checks below index lines up to 17.
    ASSERT_EQ(lines.size(), 18u) << run.out;  // heading, sixteen entries, the summary
    EXPECT_THAT(lines[0], HasSubstr("连接"));
    EXPECT_THAT(lines[0], HasSubstr("结果"));
    for (int n = 1; n <= 16; ++n) {
        const std::string& row = lines[std::size_t(n)];
        EXPECT_THAT(row, HasSubstr(std::to_string(n) + " \"" + lineName(n) + "\"")) << row;
        if (n == 3)
            EXPECT_THAT(row, HasSubstr("写入失败: ")) << row;
        else if (n == 7)
            EXPECT_THAT(row, HasSubstr("无连接")) << row;
        else
            EXPECT_THAT(row, HasSubstr("已写入并校验")) << row;
    }
    EXPECT_EQ(lines[17], "共 16 项，14 项已写入并校验");

    // What a good link holds is the plan's file, field for field.
    const CliRun read = merixcfg({"plc", "read", "--link", "5", file("back5.txt")});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Link 5 is odd and was therefore written from press.txt; diff answers 0 when the two files
    // hold the same configuration.
    EXPECT_EQ(merixcfg({"diff", file("press.txt"), file("back5.txt")}).exitCode, 0);

    // Every write is in the history, the failed one with its block.
    int writes = 0, failed = 0;
    for (const history::HistoryEntry& e : historyEntries()) {
        // Reads are recorded as well, among them the one made on link 5 above, so everything but
        // writes is skipped.
        if (e.operation != "write")
            continue;
        ++writes;
        if (!e.ok) {
            ++failed;
            EXPECT_EQ(e.link, "3");
            EXPECT_EQ(e.plcName, "Line 03");
            EXPECT_THAT(e.failure, HasSubstr("失败"));
        }
    }
    // Sixteen entries less link 7; link 3's failed write is one of the fifteen.
    EXPECT_EQ(writes, 15);  // link 7 never connected
    EXPECT_EQ(failed, 1);
}

TEST_F(CommissioningFerrumTest, WriteAllRefusesAPlanItCannotCarryOutBeforeWritingAnything) {
    Ferrum ferrum(sixteenLinks());
    ASSERT_TRUE(ferrum.up());
    save(samples::startRecord(), "start.txt");
    // The trace length before the first run; only requests recorded after it are searched for
    // writes.
    const std::size_t mark = ferrum.trace().size();
    struct Case {
        std::string plan;
        std::string message;
    };
    const Case cases[] = {
        {"1 0 start.txt\n\"Line 99\" 0 start.txt\n", "line 2: the server has no link named"},
        {"17 0 start.txt\n", "line 1: the server has no link 17"},
        {"1 0 start.txt\n\"Line 01\" 0 start.txt\n", "line 2: link 1 slot 0 is named twice"},
        {"1 0 start.txt\n2 0 missing.txt\n", "line 2: "},
        {"1 0 start.txt\n2 5 start.txt\n", "line 2: bad slot '5'"},
    };
    for (const Case& c : cases) {
        writePlan(c.plan);
        const CliRun run = merixcfg({"plc", "write-all", file("plan.txt")});
        EXPECT_EQ(run.exitCode, 2) << c.plan << run.out;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.plan;
    }
    // One check covers all five plans, since the mark was set before the first.
    EXPECT_TRUE(ferrum.traceSince(mark, "write").empty());
    for (const QStringList& args :
         {QStringList{"plc", "write-all"},
          QStringList{"plc", "write-all", file("plan.txt"), "--jobs", "0"},
          QStringList{"plc", "write-all", file("plan.txt"), "--jobs", "65"}}) {
        EXPECT_EQ(merixcfg(args).exitCode, 2) << args.join(' ').toStdString();
    }
}

TEST_F(CommissioningFerrumTest, HistoryShowsTheWritesAndReadsOfMerixcfg) {
    Ferrum ferrum("[link Line A]\ntype = 90\nmode = STOP\n");
    ASSERT_TRUE(ferrum.up());
    ModuleConfig changed = samples::startRecord();
    // Differs from the start record in this one field, so the write has a single change to list;
    // 0x2468 is shown as 2468 in hexadecimal, after the old value 0.
    changed.presetValue[0] = 0x2468;
    save(changed, "changed.txt");
    ASSERT_EQ(merixcfg({"plc", "write", "--link", "1", file("changed.txt")}).exitCode, 0);

    const CliRun shown = merixcfg({"history", "--details"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The connection's read, then the write with the field it changed.
    EXPECT_THAT(shown.out, HasSubstr("Line A"));
    EXPECT_THAT(shown.out, HasSubstr("读出"));
    EXPECT_THAT(shown.out, HasSubstr("写入"));
    EXPECT_THAT(shown.out, HasSubstr("R3200"));
    EXPECT_THAT(shown.out, HasSubstr("    IN:0 计数器预设值 0 → 2468"));
    const CliRun last = merixcfg({"history", "--last", "1"});
    // Exactly two lines are expected, and the one entry kept is the newest: the write, which came
    // after the connection's read.
    EXPECT_EQ(std::count(last.out.begin(), last.out.end(), '\n'), 2) << last.out;
    EXPECT_THAT(last.out, HasSubstr("写入"));
    // Zero entries is refused as a bad command line instead of printing an empty list.
    EXPECT_EQ(merixcfg({"history", "--last", "0"}).exitCode, 2);
}

// The share of a page's pixels that are not white, and whether the curve's dark blue is there.
struct PageInk {
    double share = 0;
    bool curve = false;
};

// Counts pixels with a lightness under 200 of 255 as ink, so white and pale grey count as blank.
PageInk inkOf(const QString& png) {
    QImage page(png);
    PageInk ink;
    // A picture that does not load reports a share of 0, which fails the caller's lower bound;
    // returning here also avoids dividing by zero pixels below.
    if (page.isNull())
        return ink;
    page = page.convertToFormat(QImage::Format_RGB32);
    qint64 dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // The curve check accepts red 26 to 72, green 25 to 71 and blue 133 to 179. One
            // matching pixel is enough to set the flag for the page.
            const QColor c = page.pixelColor(x, y);
            dark += c.lightness() < 200;
            // The curve colour (0x31, 0x30, 0x9C), give or take the rendering's smoothing.
            ink.curve |= std::abs(c.red() - 0x31) < 24 && std::abs(c.green() - 0x30) < 24 &&
                         std::abs(c.blue() - 0x9C) < 24;
        }
    }
    ink.share = double(dark) / double(page.width() * page.height());
    return ink;
}

TEST_F(CommissioningFerrumTest, ReportAsPdfPagesAndHtmlWithThePlcsConsistency) {
    Ferrum ferrum("[link Line A]\ntype = 90\nmode = STOP\n");
    ASSERT_TRUE(ferrum.up());
    save(samples::fullConfiguration(), "press.txt");
    // The PLC must hold press.txt first, or the report's comparison with --plc could not come out
    // as the same.
    ASSERT_EQ(merixcfg({"plc", "write", "--link", "1", file("press.txt")}).exitCode, 0);

    const CliRun same = merixcfg({"report", file("press.txt"), "--pdf", file("report.pdf"),
                                  "--html", file("report.html"), "--plc", "--link", "1"});
    ASSERT_EQ(same.exitCode, 0) << same.err;

    QProcess pdftoppm;
    // 40 dots per inch keeps the pictures small. With the prefix page, pdftoppm numbers its files
    // page-1.png and onwards, which the name filter below picks up.
    pdftoppm.start("pdftoppm", {"-r", "40", "-png", file("report.pdf"), file("page")});
    ASSERT_TRUE(pdftoppm.waitForFinished(30000));
    ASSERT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    const QStringList pages = QDir(dir.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 2);
    bool curveSeen = false;
    for (const QString& page : pages) {
        const PageInk ink = inkOf(file(page));
        EXPECT_GT(ink.share, 0.01) << page.toStdString() << ": an empty page";
        // Collected over all pages, so the test does not depend on which page the preview lands
        // on.
        curveSeen |= ink.curve;
    }
    EXPECT_TRUE(curveSeen) << "no page shows the motion preview's curve";

    QFile html(file("report.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const std::string text = html.readAll().toStdString();
    // The parts are matched against the raw markup, so the cell fragments also fix which value
    // stands beside which caption, and the data URL shows that a picture is embedded in the page
    // itself.
    for (const char* part : {"MERIX 模块调试报告", "<td>PLC名称</td><td>Line A</td>",
                             "<td>起始地址</td><td>R3200</td>",
                             "<td>IN:2</td><td>双相计数通道2</td>", "脉冲通道1 运动预览",
                             "data:image/png;base64,", "总时间", "<b>相同</b>", "调试人员签字"}) {
        EXPECT_THAT(text, HasSubstr(part));
    }
    EXPECT_THAT(text, Not(HasSubstr("脉冲通道2 运动预览")));  // channel 2 is a PWM output

    // The same file against a PLC that holds another preset: "不同", with the field.
    ModuleConfig other = samples::fullConfiguration();
    // This configuration is only saved to a file, never written, so the PLC still holds the preset
    // from press.txt.
    other.presetValue[0] = 0x4444;
    save(other, "other.txt");
    const CliRun differs =
        merixcfg({"report", file("other.txt"), "--html", file("other.html"), "--plc"});
    // A difference is a result the report states, not a failure, so the exit code stays 0.
    ASSERT_EQ(differs.exitCode, 0) << differs.err;
    QFile otherHtml(file("other.html"));
    ASSERT_TRUE(otherHtml.open(QIODevice::ReadOnly));
    const std::string otherText = otherHtml.readAll().toStdString();
    EXPECT_THAT(otherText, HasSubstr("<b>不同</b>"));
    // The file's value comes first and the PLC's second: 4444 from other.txt, 1234 from the
    // earlier write.
    EXPECT_THAT(otherText, HasSubstr("<td>IN:0 计数器预设值</td><td>4444</td><td>1234</td>"));
}

TEST_F(CommissioningFerrumTest, ReportRefusesWhatItCannotDo) {
    // No server is started here, since each run must end without needing a PLC. The command lines
    // lack, in turn, an output, a configuration file and the path after --pdf; the last two give
    // --link and --slot without --plc.
    save(samples::startRecord(), "start.txt");
    for (const QStringList& args :
         {QStringList{"report", file("start.txt")}, QStringList{"report", "--pdf", file("r.pdf")},
          QStringList{"report", file("start.txt"), "--pdf"},
          QStringList{"report", file("start.txt"), "--html", file("r.html"), "--link", "1"},
          QStringList{"report", file("start.txt"), "--html", file("r.html"), "--slot", "4"}}) {
        const CliRun run = merixcfg(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr("merixcfg report:")) << args.join(' ').toStdString();
    }
    // The command line itself is in order, so a missing input gives 1, while the malformed ones
    // above give 2.
    EXPECT_EQ(merixcfg({"report", file("missing.txt"), "--pdf", file("r.pdf")}).exitCode, 1);
    // Covers two runs that named r.pdf: the one without a configuration file and the one whose
    // input is missing.
    EXPECT_FALSE(QFile::exists(file("r.pdf")));
    // An output that cannot be written leaves nothing behind and says why.
    const CliRun blocked =
        merixcfg({"report", file("start.txt"), "--pdf", file("no/such/folder/r.pdf")});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_THAT(blocked.err, HasSubstr("r.pdf"));
}

}  // namespace
}  // namespace merix::test
