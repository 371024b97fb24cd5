// `merixcfg plc` against a two-link ferrum: `links` numbers the server's links, `--link N` opens
// the n-th without asking, and without it the server's default link (headless: no chooser).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ferrum_harness.h"

#ifndef MERIX_MERIXCFG_PATH
#error "MERIX_MERIXCFG_PATH names the merixcfg executable"
#endif

namespace merix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The order of the sections gives the link numbers: Line A is 1 and Line B is 2. They differ in
// type and mode, so the output for one cannot pass for the other.
constexpr auto kTwoLinks =
    "[link Line A]\ntype = 90\n[link Line B]\ntype = 87\nmodules = 1\nmode = STOP\n";

ToolRun merixcfg(const QStringList& args) {
    return runTool(MERIX_MERIXCFG_PATH, args);
}

TEST(MerixcfgPlcLinks, ListsTheLinksAndOpensTheOneNamed) {
    Ferrum ferrum(kTwoLinks);
    ASSERT_TRUE(ferrum.up());
    // Pulling the cable of link 2 alone makes the two rows of the listing differ in the cable
    // column as well.
    ASSERT_EQ(ferrum.ctl({"--link", "2", "cable", "pull"}).first, 0);
    const ToolRun links = merixcfg({"plc", "links"});
    EXPECT_EQ(links.exitCode, 0) << links.out;
    EXPECT_EQ(links.out,
              "1 \"Line A\" PA系列 RUN cable in\n"
              "2 \"Line B\" RM-6系列 STOP cable pulled\n");
    // The status below has to reach Line B, so its cable goes back in first.
    ASSERT_EQ(ferrum.ctl({"--link", "2", "cable", "restore"}).first, 0);

    const ToolRun second = merixcfg({"plc", "status", "--link", "2"});
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_THAT(second.out, HasSubstr("RM-6系列"));
    EXPECT_THAT(second.out, HasSubstr("Line B"));
    EXPECT_THAT(second.out, Not(HasSubstr("Line A")));

    // Without --link the same command answers for Line A, so the default here is link 1.
    const ToolRun byDefault = merixcfg({"plc", "status"});
    EXPECT_EQ(byDefault.exitCode, 0) << byDefault.out;
    EXPECT_THAT(byDefault.out, HasSubstr("PA系列"));
    EXPECT_THAT(byDefault.out, HasSubstr("Line A"));

    // 3 is a well-formed number one past the last link, so it ends with exit code 1, not with the
    // 2 that malformed arguments get below.
    const ToolRun missing = merixcfg({"plc", "status", "--link", "3"});
    EXPECT_EQ(missing.exitCode, 1) << missing.out;
    EXPECT_THAT(missing.out, HasSubstr("no connection"));
}

TEST(MerixcfgPlcLinks, RefusesLinkNumbersThatAreNone) {
    // This test starts no ferrum: the arguments alone must be enough for the refusal.
    for (const QStringList& args :
         {QStringList{"plc", "status", "--link", "0"}, QStringList{"plc", "status", "--link", "x"},
          QStringList{"plc", "status", "--link"},
          QStringList{"plc", "read", "--link", "-1", "a.txt"},
          QStringList{"plc", "links", "extra"}}) {
        const ToolRun run = merixcfg(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << ": " << run.out;
        EXPECT_THAT(run.out, HasSubstr("merixcfg plc:")) << args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace merix::test
