// The recent files the open dialog offers: newest first, each file once, bounded, only files that
// are still there.
#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace merix {
namespace {

using Files = std::vector<std::string>;

TEST(RecentFiles, NewestFirstEachFileOnceAndTheOldestGoBeyondTheBound) {
    struct Case {
        const char* what;
        Files before;
        const char* added;
        std::size_t kept;
        Files after;
    };
    // In the row with two spellings, both paths reduce to /d/a.cfg, so the old entry goes and the
    // newly added spelling stays. In the bounded row, adding /4 to three entries with room for
    // three pushes out the last one, /3.
    const Case cases[] = {
        {"first", {}, "/d/a.cfg", 8, {"/d/a.cfg"}},
        {"newest first", {"/d/a.cfg"}, "/d/b.txt", 8, {"/d/b.txt", "/d/a.cfg"}},
        {"again moves up", {"/d/b.txt", "/d/a.cfg"}, "/d/a.cfg", 8, {"/d/a.cfg", "/d/b.txt"}},
        {"the same file by another spelling",
         {"/d/x/../a.cfg", "/d/b.txt"},
         "/d/./a.cfg",
         8,
         {"/d/./a.cfg", "/d/b.txt"}},
        {"another extension is another file",
         {"/d/a.cfg"},
         "/d/a.txt",
         8,
         {"/d/a.txt", "/d/a.cfg"}},
        {"bounded", {"/1", "/2", "/3"}, "/4", 3, {"/4", "/1", "/2"}},
        {"non-ASCII names",
         {"/d/配置文件.txt"},
         "/d/配置文件.cfg",
         8,
         {"/d/配置文件.cfg", "/d/配置文件.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withRecentFile(c.before, c.added, c.kept), c.after);
    }
    // Leaves out the bound to check the default one. Twenty different names must exceed
    // kRecentFilesKept for this to show any trimming, so a default above 20 would need a longer
    // loop.
    Files many;
    for (int i = 0; i < 20; ++i)
        many = withRecentFile(many, "/f" + std::to_string(i));
    EXPECT_EQ(many.size(), kRecentFilesKept);
    EXPECT_EQ(many.front(), "/f19");
}

TEST(RecentFiles, OnlyFilesStillThereAreOffered) {
    test::TempFolder folder;
    const std::string kept = folder.write("kept.cfg", "x").string();
    const std::string gone = folder.write("gone.txt", "x").string();
    const std::string nowAFolder = folder.write("now a folder.cfg", "x").string();
    std::filesystem::remove(gone);
    // The path ends up naming a folder, so it still exists; a check for mere existence would
    // wrongly let it through.
    std::filesystem::remove(nowAFolder);
    std::filesystem::create_directory(nowAFolder);
    const std::string chinese = folder.write("配置.txt", "x").string();
    // The survivors keep the order in which they were passed, and the empty path is dropped like a
    // missing file. The Chinese name checks that non-ASCII paths reach the file system intact.
    EXPECT_EQ(existingFiles({gone, kept, nowAFolder, "", chinese}), (Files{kept, chinese}));
}

}  // namespace
}  // namespace merix
