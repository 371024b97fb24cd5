// The plan of a batch write: entries, comments, quoted names, and the lines that are refused.
#include "commissioning/plan.h"

#include <gtest/gtest.h>

namespace merix::plan {
namespace {

TEST(Plan, ReadsNumbersNamesQuotesAndComments) {
    const std::string text =
        "# line  slot  file\n"
        "1 0 a.txt\n"
        "\n"
        "  \"Line A\"\t2  \"configs/line a.cfg\"   # the press\n"
        "Bench 3 /abs/b.txt#no blank needed\r\n"
        "\"say \\\"hi\\\"\" 1 c\\\\d.txt\n";
    const auto parsed = parsePlan(text, "/plans");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanEntry>>(parsed));
    const auto& entries = std::get<std::vector<PlanEntry>>(parsed);
    // A link that is a name has the number 0. Relative files are joined to the plan's folder, and
    // /abs/b.txt stays as it is, without the comment and the carriage return. A backslash escapes
    // a quote inside a quoted field but is an ordinary character outside, so both backslashes of
    // the last file remain.
    const std::vector<PlanEntry> expected{
        {2, "1", 1, 0, "/plans/a.txt"},
        {4, "Line A", 0, 2, "/plans/configs/line a.cfg"},
        {5, "Bench", 0, 3, "/abs/b.txt"},
        {6, "say \"hi\"", 0, 1, "/plans/c\\\\d.txt"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(Plan, RefusesTheFirstLineThatIsNoEntry) {
    struct Case {
        std::string text;
        PlanError error;
    };
    const Case cases[] = {
        {"1 0 a.txt\n1 4 b.txt\n", {2, "bad slot '4' (0 to 3)"}},
        {"1 0\n", {1, "expected LINK SLOT FILE, found 2 field(s)"}},
        {"1 0 a.txt b.txt\n", {1, "expected LINK SLOT FILE, found 4 field(s)"}},
        {"\"Line A 0 a.txt\n", {1, "a quote is not closed"}},
        {"\"Line\"A 0 a.txt\n", {1, "a quoted field runs into other text"}},
        {"\"\" 0 a.txt\n", {1, "empty link"}},
        {"1 0 \"\"\n", {1, "empty file name"}},
        {"1 x a.txt\n", {1, "bad slot 'x' (0 to 3)"}},
        {"# nothing\n\n", {3, "the plan has no entries"}},
        {"", {1, "the plan has no entries"}},
    };
    for (const Case& c : cases) {
        const auto parsed = parsePlan(c.text, ".");
        ASSERT_TRUE(std::holds_alternative<PlanError>(parsed)) << c.text;
        EXPECT_EQ(std::get<PlanError>(parsed), c.error) << c.text;
    }
    // A leading zero is no link number but a name, as `plc links` never numbers 0.
    const auto named = parsePlan("01 0 a.txt", ".");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanEntry>>(named));
    EXPECT_EQ(std::get<std::vector<PlanEntry>>(named)[0].linkNumber, 0u);
}

}  // namespace
}  // namespace merix::plan
