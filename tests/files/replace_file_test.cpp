// Whole-file replacement: the new content or the old, never a mix, and the file keeps its mode.
#include "files/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace merix::files {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempFolder;

// Sorted because directory_iterator yields entries in an unspecified order. Callers compare the
// complete list, so a stray temporary fails a test just as a missing file does.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, CreatesAndReplacesWithNothingLeftBeside) {
    const TempFolder folder;
    const fs::path file = folder.path() / "a.txt";
    ASSERT_TRUE(replaceFile(file, "first"));
    EXPECT_EQ(readFile(file), "first");
    // Going from 5 bytes to 100000 and then to none shows that no tail of the longer text
    // survives, and that empty content leaves a file that exists and is empty.
    ASSERT_TRUE(replaceFile(file, std::string(100000, 'z')));
    EXPECT_EQ(readFile(file), std::string(100000, 'z'));
    ASSERT_TRUE(replaceFile(file, ""));
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.txt"});
}

TEST(ReplaceFile, EachFailedStepKeepsTheOldFileAndLeavesNothingBeside) {
    const TempFolder folder;
    const fs::path file = folder.path() / "a.txt";
    ASSERT_TRUE(replaceFile(file, "old content"));
    // All steps run against the same file, so a pass relies on the one before having left "old
    // content" and no stray entry. The step number goes into the messages to tell which pass
    // failed.
    for (ReplaceFault step : {ReplaceFault::createTemp, ReplaceFault::writeHalf, ReplaceFault::sync,
                              ReplaceFault::rename}) {
        // Declared inside the loop body so that it is destroyed at the end of the pass, before the
        // next step's fault is set.
        const ScopedReplaceFault fault(step);
        std::string reason;
        EXPECT_FALSE(replaceFile(file, "new content that never lands", &reason)) << int(step);
        EXPECT_FALSE(reason.empty()) << int(step);
        EXPECT_EQ(readFile(file), "old content") << int(step);
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.txt"}) << int(step);
    }
    // With no earlier file there is no old content to fall back on, so a half-done write has to
    // end with no file rather than a partial one.
    const fs::path fresh = folder.path() / "fresh.txt";
    {
        const ScopedReplaceFault fault(ReplaceFault::writeHalf);
        EXPECT_FALSE(replaceFile(fresh, "never"));
    }
    EXPECT_FALSE(fs::exists(fresh)) << "a failed first save leaves no file";
    EXPECT_TRUE(replaceFile(file, "new")) << "the hook ends with its scope";
    EXPECT_EQ(readFile(file), "new");
}

TEST(ReplaceFile, FindsTheTemporariesAKilledReplacementLeft) {
    const TempFolder folder;
    const fs::path file = folder.path() / "a.state";
    // Only a suffix of digits after this file's own name counts: "x", an empty suffix and
    // b.state's temporary are left out.
    for (const char* name : {"a.state", "a.state.tmp-123", "a.state.tmp-9", "a.state.tmp-x",
                             "a.state.tmp-", "b.state.tmp-1", "a.state.refused"})
        folder.write(name, "x");
    // Vectors compare in order, and the names sort as text: "123" comes before "9" because '1' is
    // less than '9'.
    EXPECT_EQ(leftoverTemporaries(file), (std::vector<fs::path>{folder.path() / "a.state.tmp-123",
                                                                folder.path() / "a.state.tmp-9"}));
}

TEST(ReplaceFile, RefusesWhatItCannotReplace) {
    const TempFolder folder;
    fs::create_directory(folder.path() / "folder");
    std::string reason;
    EXPECT_FALSE(replaceFile(folder.path() / "folder", "x", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_directory(folder.path() / "folder"));
    // The parent folder must not be created on the way: the listing below still holds just
    // "folder".
    EXPECT_FALSE(replaceFile(folder.path() / "missing" / "a.txt", "x", &reason));
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"folder"});
}

#ifndef _WIN32
TEST(ReplaceFile, KeepsTheModeAndFollowsASymbolicLink) {
    const TempFolder folder;
    const fs::path file = folder.path() / "a.txt";
    // A umask of 027 takes write from the group and everything from others: 0666 becomes 0640, the
    // mode expected below. The umask belongs to the whole process, so the old value is put back
    // after the call.
    const mode_t umask = ::umask(027);
    ASSERT_TRUE(replaceFile(file, "one"));
    ::umask(umask);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the user's default for a new file";
    // 0600 is narrower than the 0640 the file was created with, so the next replacement has to
    // carry over the mode the file has at that moment.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(replaceFile(file, "two"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const fs::path link = folder.path() / "link.txt";
    fs::create_symlink(file, link);
    // The write has to reach the link's target. A rename over the link itself would turn link.txt
    // into a plain file and leave a.txt at "two".
    ASSERT_TRUE(replaceFile(link, "three"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(file), "three");
}
#endif

}  // namespace
}  // namespace merix::files
