// The file store: its format, the hive's value semantics, whole-operation commits, and locking.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "files/replace_file.h"
#include "temp_folder.h"
#include "wrensetup/file_registry.h"
#include "wrensetup/ini_file.h"
#include "wrensetup/registrar.h"

namespace merix::wrensetup::testing {
namespace {

using merix::test::readFile;
using merix::test::TempFolder;
using merix::test::writeFile;

// Drives the file-backed registry from option text to bytes on disk. runLine parses one argument
// as a command line and runs it on a given FileRegistry; the fixture's runOnce does this with a
// registry that lives for that call alone. The cases then judge the result from outside, by the
// store file's text, a new parse of it, or the names in its folder. Failures are injected through
// StoreOptions and a scoped replace fault, and a competing run is imitated by a second lock
// descriptor or by threads. The format is also tested on its own with serializeHive and parseHive.
Outcome runLine(FileRegistry& registry, const char* arguments) {
    const char* argv[] = {"wrensetup", arguments};
    FileIniWriter ini;
    return run(parseCommand(commandLineFromArgv(2, argv)), registry, ini);
}

class FileStore : public ::testing::Test {
  protected:
    // Only names the store. The fixture creates no file there, so a test that needs entries must
    // install or write them first.
    std::string path() const { return dir_.file("registry"); }
    StoreOptions options() const { return {.path = path()}; }

    // Runs one operation on a store of its own.
    Outcome runOnce(const char* arguments, StoreOptions opts) {
        // The registry is gone before the caller looks at the file or starts another run, so
        // nothing in memory carries over between runs and the file is their only link.
        FileRegistry registry(std::move(opts));
        return runLine(registry, arguments);
    }
    Outcome runOnce(const char* arguments) { return runOnce(arguments, options()); }

    // The set makes the comparison independent of the order in which the folder is listed.
    // Subfolders are named but not entered.
    std::set<std::string> filesInFolder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // googletest builds a new fixture for each test, so each one gets a folder, and hence a store,
    // of its own.
    TempFolder dir_;
};

TEST_F(FileStore, FirstInstallWritesTheDocumentedFormat) {
    ASSERT_EQ(runOnce("/installTool \"A\";;100%;;C:\\a.exe").exitCode, 0);
    // The parent key has a record of its own ahead of the tool key. Quotes become %22 and the
    // percent sign %25, while backslashes stay as they are; the terminating zero is stored as %00.
    // The first entry takes the name a, so the list holds a and the next free name is b.
    EXPECT_EQ(readFile(path()),
              "wrensetup-registry 1\n"
              "key \"SOFTWARE\\Vantor Engineering, Inc.\"\n"
              "key \"SOFTWARE\\Vantor Engineering, Inc.\\ZELTools\"\n"
              "sz \"a\" \"Tool %22A%22;;100%25;;C:\\a.exe%00\"\n"
              "sz \"InstallList\" \"a%00\"\n"
              "sz \"NextInstall\" \"b%00\"\n");
}

TEST_F(FileStore, FormatRoundTripsEveryByte) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    Hive hive;
    // The same 256 bytes serve as key path, value name and data, so quotes, percent signs, line
    // feeds and zeros must survive in each position.
    hive.keys.push_back({all, {{all, all}, {"", ""}, {"x", std::string(1000, '\n')}}});
    hive.keys.push_back({"", {}});
    const std::string text = serializeHive(hive);
    std::optional<Hive> parsed = parseHive(text);
    ASSERT_TRUE(parsed);
    // Comparing the two texts also covers the fields that the checks below leave out.
    EXPECT_EQ(serializeHive(*parsed), text);
    ASSERT_EQ(parsed->keys.size(), 2u);
    EXPECT_EQ(parsed->keys[0].path, all);
    EXPECT_EQ(parsed->keys[0].values[0].data, all);
    EXPECT_EQ(parsed->keys[0].values[2].data, std::string(1000, '\n'));
    // One header, two keys and three values make six lines. The line feeds inside names and data,
    // 1000 of them in one value, must therefore all be escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);  // one line per record
}

TEST_F(FileStore, DamagedFileIsAnErrorAndStaysUntouched) {
    // A valid store by itself, so each case built on it is refused because of what is appended.
    // Two of those cases repeat a name or a key path in other letter case, which counts as a
    // duplicate.
    const std::string good =
        "wrensetup-registry 1\nkey \"SOFTWARE\\Vantor Engineering, Inc.\\ZELTools\"\n";
    const std::string cases[] = {
        "",
        "\n",
        "wrensetup-registry 2\n",
        "wrensetup-registry 1",                                           // no line end
        good + "sz \"a\" \"x%00\"",                                       // last line cut short
        good + "sz \"a\" \"x%0\"\n",                                      // short escape
        good + "sz \"a\" \"x%zz\"\n",                                     // bad escape
        good + "sz \"a\" \"x\ty\"\n",                                     // raw control byte
        good + "sz \"a\" \"x\"\r\n",                                      // CR LF
        good + "sz \"a\"\n",                                              // data missing
        good + "sz \"a\" \"x\" \"y\"\n",                                  // a field too many
        good + "sz \"a\"  \"x\"\n",                                       // two blanks
        good + "sz \"a\" \"x\"\nsz \"A\" \"y\"\n",                        // same name twice
        good + "dword \"a\" \"1\"\n",                                     // unknown type
        good + "key \"software\\vantor engineering, inc.\\zeltools\"\n",  // key twice
        "wrensetup-registry 1\nsz \"a\" \"x\"\n",                         // value outside a key
        good + "key \"unterminated\n",
    };
    for (const std::string& text : cases) {
        writeFile(path(), text);
        FileRegistry registry(options());
        EXPECT_EQ(registry.openToolKey(), nullptr) << text;
        EXPECT_FALSE(registry.createToolKey()) << text;
        // A null key does not tell the cause, so the diagnostic must name the damage.
        EXPECT_NE(registry.diagnostic().find("damaged store file"), std::string::npos) << text;
        // A run must report failure rather than start a new store over data it cannot read. The
        // file is compared after both runs for the same reason.
        EXPECT_EQ(runOnce("/installX").message, kInstallFailed) << text;
        EXPECT_EQ(runOnce("/uninstallX").message, kUninstallFailed) << text;
        EXPECT_EQ(readFile(path()), text);
    }
}

TEST_F(FileStore, StoreThatCannotBeReadFails) {
    // A folder in the store's place makes reading fail even for root, whom permission bits would
    // not stop.
    std::filesystem::create_directory(path());
    FileRegistry registry(options());
    EXPECT_EQ(registry.openToolKey(), nullptr);
    EXPECT_FALSE(registry.createToolKey());
    EXPECT_FALSE(registry.diagnostic().empty());
}

TEST_F(FileStore, ArbitraryDamageNeverCrashes) {
    ASSERT_EQ(runOnce("/installMERIX Studio 2;;2;;C:\\m.exe").exitCode, 0);
    // Multi-byte text gives the edits below a chance to land inside a character.
    ASSERT_EQ(runOnce("/install中文;;;;").exitCode, 0);
    const std::string good = *readFile(path());
    // The fixed seed makes each run try the same edits, so a failure can be repeated.
    std::mt19937 random(12345);
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = good;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i) {
            // The remainder needs a text that is not empty, which the check at the end of this
            // loop guarantees for the next edit.
            std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = static_cast<char>(random());
                    break;
                case 1:
                    // Near the end fewer bytes may be left than asked for; erase then stops at the
                    // end of the text.
                    text.erase(at, 1 + random() % 8);
                    break;
                default:
                    // The six characters are quote, percent, line feed, blank, backslash and the
                    // digit 0. The last two are separate characters, not an escaped zero byte.
                    text.insert(at, 1, "\"%\n \\0"[random() % 6]);
                    break;
            }
            if (text.empty()) {
                text = "x";
            }
        }
        // Damaged text may still be well formed. What parses must then be a hive the writer can
        // express: its text parses again and serializes to the same text.
        if (std::optional<Hive> hive = parseHive(text)) {
            ++parsed;
            std::optional<Hive> again = parseHive(serializeHive(*hive));
            ASSERT_TRUE(again);
            EXPECT_EQ(serializeHive(*again), serializeHive(*hive));
        }
    }
    // Without at least one text that parsed, the checks inside the loop would have proved nothing.
    EXPECT_GT(parsed, 0);
}

TEST_F(FileStore, ValuesBehaveLikeHiveStrings) {
    Hive hive;
    // The limit is 254 bytes of text, leaving room for a zero: 254 + 1 = 255 is read, 255 + 1 =
    // 256 is not. It is the same when the stored data lacks the zero. The value inner needs its
    // explicit length 6, as a plain literal would end at the first zero.
    hive.keys.push_back({std::string(kToolKeyPath),
                         {{"fits", std::string(254, 'x') + '\0'},
                          {"toolong", std::string(255, 'x') + '\0'},
                          {"nozero254", std::string(254, 'y')},
                          {"nozero255", std::string(255, 'y')},
                          {"inner", std::string("ab\0cd\0", 6)},
                          {"Mixed", "case\0"}}});
    writeFile(path(), serializeHive(hive));
    FileRegistry registry(options());
    std::unique_ptr<ToolKey> key = registry.openToolKey();
    ASSERT_TRUE(key);
    struct Case {
        const char* name;
        ValueStatus status;
        std::string text;
    };
    const Case cases[] = {
        {"fits", ValueStatus::Ok, std::string(254, 'x')},
        {"toolong", ValueStatus::Failed, ""},
        {"nozero254", ValueStatus::Ok, std::string(254, 'y')},
        {"nozero255", ValueStatus::Failed, ""},
        {"inner", ValueStatus::Ok, "ab"},
        {"MIXED", ValueStatus::Ok, "case"},
        {"absent", ValueStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        // Names match in any letter case, and text ends at the first zero, so inner reads as ab.
        ValueRead value = key->read(c.name);
        EXPECT_EQ(value.status, c.status) << c.name;
        EXPECT_EQ(value.text, c.text) << c.name;
    }
    // The argument is the text without its zero, so this limit agrees with the one read applies:
    // 254 passes, 255 does not.
    EXPECT_TRUE(registry.fitsReadBuffer(std::string(254, 'x')));
    EXPECT_FALSE(registry.fitsReadBuffer(std::string(255, 'x')));
    // One three-byte character and 252 others are 253 characters but 255 bytes, one more than
    // fits.
    EXPECT_FALSE(
        registry.fitsReadBuffer("\xE4\xB8\xAD" + std::string(252, 'x')));  // counted in bytes

    // Writing keeps the stored name's spelling and adds the terminating zero.
    EXPECT_TRUE(key->write("mixed", "new"));
    // A name that is not there is reported as Missing, not as Failed, so callers can tell the two
    // apart.
    EXPECT_EQ(key->remove("ABSENT"), ValueStatus::Missing);
    EXPECT_EQ(key->remove("FITS"), ValueStatus::Ok);
    ASSERT_TRUE(registry.commit());
    std::optional<Hive> stored = parseHive(*readFile(path()));
    ASSERT_TRUE(stored);
    const StoredKey* tool = stored->find(kToolKeyPath);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->find("Mixed")->name, "Mixed");
    // The length 4 keeps the zero in the expected string; the literal alone would compare as three
    // bytes.
    EXPECT_EQ(tool->find("Mixed")->data, std::string("new\0", 4));
    EXPECT_EQ(tool->find("fits"), nullptr);
}

TEST_F(FileStore, ReadingOrFailingNeverRewritesTheFile) {
    ASSERT_EQ(runOnce("/installA;;;;a.exe").exitCode, 0);
    // A commit renames a temporary file over the store, which gives the path a new inode.
    // Comparing contents would miss a replacement by equal bytes.
    auto inode = [&] {
        struct stat info {};
        ::stat(path().c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    // This option reads the store and writes to a different file, so it has nothing to commit.
    EXPECT_EQ(runOnce(("/writeKT500" + dir_.file("kt.ini")).c_str()).exitCode, 0);
    // 300 bytes exceed the 254 that can be read back, so the entry is refused before the store
    // changes.
    EXPECT_EQ(runOnce(("/install" + std::string(300, 'x')).c_str()).exitCode, 1);
    EXPECT_EQ(runOnce("/bogus").exitCode, 1);
    EXPECT_EQ(inode(), before);
}

// Every way an operation can be cut short leaves the store as it was, with no stray files.
TEST_F(FileStore, InterruptedOperationLeavesStoreUnchanged) {
    struct Case {
        const char* arguments;
        // Counts value changes within one operation from 1 and fails the one with this number.
        // With 0 no change fails, so the operation gets as far as the commit.
        int failValueChange;
        files::ReplaceFault failCommit;
    };
    // An install makes three changes. Removing Beta from a, b and c makes seven: three removals,
    // then a and b written again with Alpha and Gamma, then InstallList and NextInstall. The
    // numbers below follow that order and must move with it if the registrar changes its steps.
    const Case cases[] = {
        {"/installNew;;;;", 1, files::ReplaceFault::none},  // the entry
        {"/installNew;;;;", 2, files::ReplaceFault::none},  // InstallList
        {"/installNew;;;;", 3, files::ReplaceFault::none},  // NextInstall
        {"/installNew;;;;", 0, files::ReplaceFault::createTemp},
        {"/installNew;;;;", 0, files::ReplaceFault::writeHalf},
        {"/installNew;;;;", 0, files::ReplaceFault::sync},
        {"/installNew;;;;", 0, files::ReplaceFault::rename},
        {"/uninstallBeta", 1, files::ReplaceFault::none},  // the first removal
        {"/uninstallBeta", 3, files::ReplaceFault::none},  // the last removal
        {"/uninstallBeta", 5, files::ReplaceFault::none},  // rewriting b
        {"/uninstallBeta", 6, files::ReplaceFault::none},  // InstallList
        {"/uninstallBeta", 7, files::ReplaceFault::none},  // NextInstall
        {"/uninstallBeta", 0, files::ReplaceFault::writeHalf},
        {"/uninstallBeta", 0, files::ReplaceFault::rename},
    };
    for (const char* install : {"/installAlpha", "/installBeta", "/installGamma"}) {
        ASSERT_EQ(runOnce(install).exitCode, 0);
    }
    const std::optional<std::string> before = readFile(path());
    // Taken after the installs, so the lock file they leave behind is not mistaken for a stray
    // one.
    const std::set<std::string> files = filesInFolder();
    for (const Case& c : cases) {
        StoreOptions opts = options();
        opts.failValueChange = c.failValueChange;
        // The fault needs a name: an unnamed object would end with this statement, before the run.
        // As it is, the fault is lifted at the end of each round.
        const files::ScopedReplaceFault fault(c.failCommit);
        EXPECT_EQ(runOnce(c.arguments, opts).exitCode, 1)
            << c.arguments << " " << c.failValueChange;
        EXPECT_EQ(readFile(path()), before) << c.arguments << " " << c.failValueChange;
        EXPECT_EQ(filesInFolder(), files) << c.arguments << " " << c.failValueChange;
    }
    // The same command now succeeds, so the failures above came from the injected faults and not
    // from the set-up, and none of them blocks a later run.
    EXPECT_EQ(runOnce("/uninstallBeta").exitCode, 0);
    EXPECT_NE(readFile(path()), before);
}

TEST_F(FileStore, InterruptedFirstInstallLeavesNoStore) {
    // Here there is no earlier file to fall back on, so a half-written store must not appear under
    // the final name.
    for (files::ReplaceFault step : {files::ReplaceFault::writeHalf, files::ReplaceFault::rename}) {
        const files::ScopedReplaceFault fault(step);
        EXPECT_EQ(runOnce("/installNew").exitCode, 1);
        EXPECT_FALSE(std::filesystem::exists(path()));
    }
}

TEST_F(FileStore, CreatesItsFolder) {
    // None of the three folders exists yet. The lock file lies beside the store, so they are
    // needed before it can be created as well.
    StoreOptions opts{.path = dir_.file("var/lib/wrensetup/registry")};
    EXPECT_EQ(runOnce("/installNew", opts).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(opts.path));
}

TEST_F(FileStore, WaitsBoundedForAnotherRun) {
    ASSERT_EQ(runOnce("/installA").exitCode, 0);
    // There is no O_CREAT, so this relies on the install above having left its lock file in place.
    int held = ::open((path() + ".lock").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // flock belongs to the open file, not to the process, so this lock also blocks a registry in
    // the same process that opens the file for itself.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::optional<std::string> before = readFile(path());

    StoreOptions opts = options();
    opts.lockTimeout = std::chrono::milliseconds(50);
    FileRegistry blocked(opts);
    // The message is the one used for other install failures too; only the diagnostic shows that
    // the lock was the cause.
    EXPECT_EQ(runLine(blocked, "/installB").message, kInstallFailed);
    EXPECT_NE(blocked.diagnostic().find("held by another run"), std::string::npos);
    EXPECT_EQ(readFile(path()), before);

    // Released while a run waits: the run goes ahead.
    std::thread releaser([&] {
        // Closing the only descriptor of that open file releases the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::close(held);
    });
    // Far longer than the 30 ms until the release, so a slow machine does not fail the test. The
    // registry that timed out still exists here and must not keep this run out.
    opts.lockTimeout = std::chrono::seconds(5);
    EXPECT_EQ(runOnce("/installB", opts).exitCode, 0);
    // A std::thread destroyed while still joinable ends the program, and the thread uses held by
    // reference.
    releaser.join();
}

TEST_F(FileStore, ConcurrentRunsNeverInterleave) {
    // The 6 * 5 = 30 installs each need a name of their own, so the product must not exceed the
    // length of kAlphabet.
    constexpr int kThreads = 6;
    constexpr int kEach = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string arguments =
                    "/installTool " + std::to_string(t) + "-" + std::to_string(i);
                // A registry for each install opens the lock file for itself, so threads exclude
                // each other as separate processes would.
                FileRegistry registry(options());
                EXPECT_EQ(runLine(registry, arguments.c_str()).exitCode, 0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    FileRegistry registry(options());
    std::unique_ptr<ToolKey> key = registry.openToolKey();
    ASSERT_TRUE(key);
    const std::string list = key->read("InstallList").text;
    // Two runs that read the same state would both pick the same next name, and one entry would
    // overwrite the other. Thirty names in alphabet order show that each run saw the result of the
    // one before.
    EXPECT_EQ(list, std::string(kAlphabet.substr(0, kThreads * kEach)));
    std::set<std::string> tools;
    for (char name : list) {
        tools.insert(key->read(std::string(1, name)).text);
    }
    // The texts run from 0-0 to 5-4 and are all different, so a lost or doubled entry makes the
    // set smaller than 30.
    EXPECT_EQ(tools.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(StoreLocation, EnvironmentOrMachineWideDefault) {
    ::setenv("WRENSETUP_REGISTRY_FILE", "/tmp/elsewhere/registry", 1);
    EXPECT_EQ(storeFileFromEnvironment(), "/tmp/elsewhere/registry");
    ::setenv("WRENSETUP_REGISTRY_FILE", "", 1);
    EXPECT_EQ(storeFileFromEnvironment(), "/var/lib/wrensetup/registry");
    ::unsetenv("WRENSETUP_REGISTRY_FILE");
    // The variable ends up unset, not restored, so later tests in this process run without it.
    EXPECT_EQ(storeFileFromEnvironment(), "/var/lib/wrensetup/registry");
}

}  // namespace
}  // namespace merix::wrensetup::testing
