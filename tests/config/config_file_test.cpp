/*
 * Exercises saving and loading a ModuleConfig through real files in a temporary folder. The
 * extension picks the format: .cfg goes through the binary image and .txt through the text form,
 * and the tests compare the files with what formatConfigBinary and formatConfigText produce. Two
 * rules run through the tests: a failed load leaves the record as it was, and a save either
 * replaces the target completely or leaves the old file with nothing beside it. Failures come back
 * as a ConfigFileResult whose error, detail and reason() are checked.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include <fstream>
#include <iterator>

#include "config/config_binary.h"
#include "config/config_text.h"
#include "config_samples.h"
#include "files/replace_file.h"
#include "temp_folder.h"

namespace merix {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture for each test, so every test starts with its own TempFolder and
// entries() lists only what that test created.
class ConfigFileTest : public testing::Test {
  protected:
    fs::path path(const std::string& name) const { return folder_.path() / name; }
    void write(const std::string& name, const std::string& bytes) const {
        folder_.write(name, bytes);
    }
    std::string read(const std::string& name) const {
        // Binary mode keeps CR LF and zero bytes as stored, which the exact comparisons need. A
        // file that cannot be opened reads as an empty string.
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_.path()))
            names.push_back(e.path().filename());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static ModuleConfig startRecord() { return samples::startRecord(); }

    test::TempFolder folder_;
};

TEST_F(ConfigFileTest, FormatComesFromTheExactExtension) {
    using F = ConfigFileFormat;
    // Case matters and only the text after the last dot of the file name counts. A bare ".txt" is
    // accepted, although std::filesystem reports no extension for such a name, and the dot in
    // "a.txt/b" belongs to a folder.
    const std::pair<const char*, std::optional<F>> cases[] = {
        {"a.txt", F::text},        {"a.cfg", F::binary},     {"dir/x.y.cfg", F::binary},
        {".txt", F::text},         {"a.TXT", std::nullopt},  {"a.Cfg", std::nullopt},
        {"a", std::nullopt},       {"a.", std::nullopt},     {"a.txt.bak", std::nullopt},
        {"a.txt/b", std::nullopt}, {"a. txt", std::nullopt},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(configFileFormat(name), format) << name;
}

TEST_F(ConfigFileTest, BinaryRoundTripRestoresSlotAddressesTextDoesNot) {
    ModuleConfig saved = samples::fullConfiguration();
    ASSERT_TRUE(saveConfigFile(saved, path("c.cfg")));
    ASSERT_TRUE(saveConfigFile(saved, path("c.txt")));
    EXPECT_EQ(fs::file_size(path("c.cfg")), 384u);
    EXPECT_EQ(read("c.txt"), formatConfigText(saved));

    ModuleConfig fromBinary = startRecord();
    ASSERT_TRUE(loadConfigFile(fromBinary, path("c.cfg")));
    EXPECT_EQ(fromBinary.persistent(), saved.persistent());
    // persistent() does not cover slotBase, so it needs a check of its own. The binary image
    // carries the slot addresses; after a text load they are still the ones the record started
    // with.
    EXPECT_EQ(fromBinary.slotBase, saved.slotBase);

    ModuleConfig fromText = startRecord();
    ASSERT_TRUE(loadConfigFile(fromText, path("c.txt")));
    EXPECT_EQ(fromText.persistent(), saved.persistent());
    EXPECT_EQ(fromText.slotBase, kSlotBaseStart);
    EXPECT_EQ(entries(), (std::vector<std::string>{"c.cfg", "c.txt"}));
}

TEST_F(ConfigFileTest, SaveReplacesAnExistingFileAndKeepsItsMode) {
    // Longer than the new content, so any old bytes left behind would show in the size: 3660 is
    // expected, not 20000.
    write("c.txt", std::string(20000, 'x'));
    fs::permissions(path("c.txt"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ModuleConfig c;
    ASSERT_TRUE(saveConfigFile(c, path("c.txt")));
    EXPECT_EQ(read("c.txt").size(), 3660u);
    EXPECT_EQ(fs::status(path("c.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), (std::vector<std::string>{"c.txt"}));
}

// A save cut short at any step (a full disk half-way through, a failed flush or rename) leaves
// the old file as it was and nothing beside it.
TEST_F(ConfigFileTest, FailedSaveKeepsTheOldFile) {
    using files::ReplaceFault;
    const ModuleConfig c = samples::fullConfiguration();
    for (const char* name : {"old.txt", "old.cfg"}) {
        write(name, "the old content");
        for (ReplaceFault step : {ReplaceFault::createTemp, ReplaceFault::writeHalf,
                                  ReplaceFault::sync, ReplaceFault::rename}) {
            // The fault lasts for one loop pass only. Its destructor removes it before the next
            // step is armed, and the save after the loops relies on that too.
            const files::ScopedReplaceFault fault(step);
            const ConfigFileResult saved = saveConfigFile(c, path(name));
            EXPECT_EQ(saved.error, ConfigFileError::cannotWrite) << name << " " << int(step);
            EXPECT_FALSE(saved.detail.empty()) << name << " " << int(step);
            EXPECT_EQ(read(name), "the old content") << name << " " << int(step);
        }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"old.cfg", "old.txt"}));
    EXPECT_TRUE(saveConfigFile(c, path("old.txt"))) << "the hook is gone with its scope";
}

TEST_F(ConfigFileTest, LoadRejectsWhatItsReaderRejectsAndKeepsTheRecord) {
    const ConfigBinary image = formatConfigBinary(samples::fullConfiguration());
    // One byte less than the full image: 383 instead of 384.
    write("short.cfg", std::string(image.begin(), image.end() - 1));
    const std::string startText = formatConfigText(ModuleConfig{});
    // The last value of the file lies past the 10000 bytes that are read.
    std::string padded = startText;
    // The text grows from 3660 to 10660 bytes and entry 90 moves beyond byte 10000, so the reader
    // finds only 89 values.
    padded.insert(padded.find("*--090--*"), 7000, ' ');
    write("padded.txt", padded);
    std::string zero = startText;
    // Text counts only up to the first zero byte, and 100 bytes cannot hold 90 values of at least
    // "=;" each.
    zero[100] = '\0';
    write("zero.txt", zero);
    write("empty.txt", "");

    for (const char* name : {"short.cfg", "padded.txt", "zero.txt", "empty.txt"}) {
        // A filled record, not a default one, so that a load which resets or partly overwrites it
        // before failing is noticed.
        ModuleConfig c = samples::fullConfiguration();
        const ConfigFileResult result = loadConfigFile(c, path(name));
        EXPECT_EQ(result.error, ConfigFileError::badFormat) << name;
        EXPECT_EQ(result.reason(), "not a valid configuration file");
        EXPECT_EQ(c.persistent(), samples::fullConfiguration().persistent()) << name;
    }

    // A longer binary file is read by its first 384 bytes.
    write("long.cfg", std::string(image.begin(), image.end()) + "trailing");
    ModuleConfig c = startRecord();
    EXPECT_TRUE(loadConfigFile(c, path("long.cfg")));
    EXPECT_EQ(c.persistent(), samples::fullConfiguration().persistent());
}

TEST_F(ConfigFileTest, ReportsWhyAFileCannotBeUsed) {
    fs::create_directory(path("folder.txt"));
    // The file exists, so the error reported for it comes from its name and not from its absence.
    write("notes.TXT", "whatever");
    ModuleConfig c = samples::fullConfiguration();
    const std::pair<const char*, ConfigFileError> loads[] = {
        {"missing.txt", ConfigFileError::notFound},
        {"folder.txt", ConfigFileError::notAFile},
        {"notes.TXT", ConfigFileError::unknownExtension},
    };
    for (const auto& [name, error] : loads) {
        EXPECT_EQ(loadConfigFile(c, path(name)).error, error) << name;
    }
    EXPECT_EQ(c.persistent(), samples::fullConfiguration().persistent());
    EXPECT_EQ(loadConfigFile(c, path("missing.cfg")).reason(), "no such file");

    EXPECT_EQ(saveConfigFile(c, path("out.json")).error, ConfigFileError::unknownExtension);
    // Saving does not create missing parent folders.
    const ConfigFileResult noFolder = saveConfigFile(c, path("no/such/folder/out.txt"));
    EXPECT_EQ(noFolder.error, ConfigFileError::cannotWrite);
    EXPECT_NE(noFolder.reason().find("cannot write"), std::string::npos);
    EXPECT_EQ(saveConfigFile(c, path("folder.txt")).error, ConfigFileError::cannotWrite);
    // Nothing half-written is left behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder.txt", "notes.TXT"}));
}

TEST_F(ConfigFileTest, FileThatFailsToReadIsReported) {
    // A regular file whose first read fails with an I/O error, whoever reads it.
    const fs::path failing = "/proc/self/mem";
    if (!fs::exists(failing))
        GTEST_SKIP() << "no " << failing;
    // The link supplies the .txt name that selects the text format; "mem" alone would be turned
    // down for its extension before anything is read.
    fs::create_symlink(failing, path("failing.txt"));
    ModuleConfig c = samples::fullConfiguration();
    const ConfigFileResult result = loadConfigFile(c, path("failing.txt"));
    EXPECT_EQ(result.error, ConfigFileError::cannotRead);
    // The system's own error text must reach the caller, so errno has to be picked up before
    // another call can change it.
    EXPECT_EQ(result.reason(), "cannot read: " + std::string(std::strerror(EIO)));
    EXPECT_EQ(c.persistent(), samples::fullConfiguration().persistent());
}

}  // namespace
}  // namespace merix
