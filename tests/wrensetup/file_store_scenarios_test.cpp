// The scenario table against the file store: in-process through the library, and a selection
// through the real executable.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "scenarios.h"
#include "temp_folder.h"
#include "wrensetup/file_registry.h"
#include "wrensetup/ini_file.h"

namespace merix::wrensetup::testing {
namespace {

using merix::test::readFile;
using merix::test::TempFolder;
using merix::test::writeFile;

// Runs one table of scenarios against the file store in two ways: all of them in-process through
// FileStoreBackend, and a chosen few through ExecutableBackend, which starts the built program. A
// backend turns the given values into a store file, runs the registrar on it and reads the file
// back as values. The second backend inherits all of this and replaces just the run, so a
// difference in results points to the program's own start-up. Both pass this path as argv[0]; it
// contains an option's text, so searching the program path would show up as a wrong option.
constexpr const char* kProgramPath = "/opt/install/wrensetup";

class FileStoreBackend : public ScenarioBackend {
  public:
    // No values means no store file at all, while an empty set of values still writes both keys.
    void seed(const std::optional<Values>& values) override {
        std::filesystem::remove(storePath());
        if (!values) {
            return;
        }
        Hive hive;
        // snapshot expects the parent key wherever the tool key exists, so a seeded store needs it
        // as well.
        hive.keys.push_back({"SOFTWARE\\Vantor Engineering, Inc.", {}});
        StoredKey tool{std::string(kToolKeyPath), {}};
        for (const auto& [name, text] : *values) {
            // Adding a char appends a real zero byte, the form in which the registrar stores its
            // strings.
            tool.values.push_back({name, text + '\0'});
        }
        hive.keys.push_back(std::move(tool));
        // The store lies two folders below the temporary one, and neither exists at the first
        // seed.
        std::filesystem::create_directories(std::filesystem::path(storePath()).parent_path());
        writeFile(storePath(), serializeHive(hive));
    }

    // A missing file and a missing tool key both come back as no values, since a scenario does not
    // tell them apart. A damaged file also returns none but fails the test first, so it cannot
    // pass for an absent key.
    std::optional<Values> snapshot() override {
        std::optional<std::string> text = readFile(storePath());
        if (!text) {
            return std::nullopt;
        }
        std::optional<Hive> hive = parseHive(*text);
        if (!hive) {
            ADD_FAILURE() << "store file damaged:\n" << *text;
            return std::nullopt;
        }
        const StoredKey* tool = hive->find(kToolKeyPath);
        if (!tool) {
            return std::nullopt;
        }
        EXPECT_TRUE(hive->find("SOFTWARE\\Vantor Engineering, Inc."))
            << "tool key without its parent";
        Values values;
        for (const StoredValue& value : tool->values) {
            const std::string& data = value.data;
            // Exactly one zero is taken off. Data without one gets a visible mark, so b stored
            // without its zero reads as "<no zero>b" and cannot match an expected b. The check for
            // empty data comes first because back() needs at least one byte.
            values[value.name] = !data.empty() && data.back() == '\0'
                                     ? data.substr(0, data.size() - 1)
                                     : "<no zero>" + data;
        }
        return values;
    }

    std::string iniPath(bool folderMissing) override {
        // Nothing here creates the folder called missing, so a write to that path has no folder to
        // go to.
        return dir_.file(folderMissing ? "missing/kt500.ini" : "kt500.ini");
    }

    void writeIni(const std::string& path, const std::optional<std::string>& text) override {
        // Removing a file that is not there is no error, so this also serves the first call.
        // Without text the path is left with no file.
        std::filesystem::remove(path);
        if (text) {
            writeFile(path, *text);
        }
    }

    std::optional<std::string> readIni(const std::string& path) override { return readFile(path); }

    RunResult runRegistrar(const std::string& arguments) override {
        std::vector<const char*> argv{kProgramPath};
        // Without arguments argv holds the program name alone, not an extra empty word. Otherwise
        // the whole text travels as a single word, blanks included.
        if (!arguments.empty()) {
            argv.push_back(arguments.c_str());
        }
        FileRegistry registry(StoreOptions{.path = storePath()});
        FileIniWriter ini;
        Outcome outcome =
            run(parseCommand(commandLineFromArgv(static_cast<int>(argv.size()), argv.data())),
                registry, ini);
        return {outcome.exitCode, std::string(outcome.message)};
    }

  protected:
    std::string storePath() const { return dir_.file("lib/wrensetup/registry"); }

    TempFolder dir_;
};

// Runs the built program with the store named by the environment; argv[0] is a path containing
// "/install", and the arguments are split at blanks as a shell would.
class ExecutableBackend : public FileStoreBackend {
  public:
    RunResult runRegistrar(const std::string& arguments) override {
        std::vector<std::string> words;
        if (!arguments.empty()) {
            std::size_t at = 0;
            // Each blank ends one word, so joining the words with single blanks restores the text.
            // "/install Tool" is passed as two words, and the registrar still sees the blank
            // before Tool.
            for (std::size_t blank; (blank = arguments.find(' ', at)) != std::string::npos;
                 at = blank + 1) {
                words.push_back(arguments.substr(at, blank - at));
            }
            words.push_back(arguments.substr(at));
        }
        std::vector<char*> argv{const_cast<char*>(kProgramPath)};
        // The loop takes references because argv keeps pointers into these strings; words must not
        // change from here until execve.
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // execve finds the end of both arrays by a null pointer.
        argv.push_back(nullptr);
        std::string variable = std::string(kStoreFileVariable) + "=" + storePath();
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry) {
            // An inherited setting is dropped so that the list holds the variable just once, with
            // this test's store. The equals sign in the prefix spares variables whose names merely
            // start the same way.
            if (!std::string_view(*entry).starts_with(std::string(kStoreFileVariable) + "=")) {
                environment.push_back(*entry);
            }
        }
        environment.push_back(variable.data());
        environment.push_back(nullptr);

        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_t child = ::fork();
        // All strings and arrays were built before the fork, so the child only redirects its
        // output and starts the program. If that fails, _exit leaves with 127 and does not run the
        // test process's exit handlers or flush its buffers a second time.
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execve(WRENSETUP_EXECUTABLE, argv.data(), environment.data());
            ::_exit(127);
        }
        ::close(out[1]);
        RunResult result;
        char buffer[4096];
        // The read ends when no write end is open any more, which is why the parent closes its own
        // first. Reading comes before waiting, as a child with more output than the pipe holds
        // would otherwise never finish.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A program ended by a signal has no exit code; -1 lies outside the range 0 to 255 and so
        // cannot equal a real one.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

class FileStoreScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(FileStoreScenario, EndsInExpectedState) {
    // A backend for each scenario brings its own temporary folder, so no store or INI file passes
    // from one to the next.
    FileStoreBackend backend;
    runScenario(GetParam(), backend);
}

INSTANTIATE_TEST_SUITE_P(Table, FileStoreScenario, ::testing::ValuesIn(scenarios()),
                         ScenarioName());

std::vector<Scenario> throughExecutable() {
    const std::vector<std::string> names = {
        "install_first_creates_key_path",         "install_keeps_blank_after_option",
        "install_with_all_names_listed_fails",    "uninstall_renames_remaining_entries",
        "uninstall_blank_belongs_to_search_text", "writekt500_suite_tools_and_their_keys",
        "writekt500_without_key_fails",           "no_option_despite_install_in_program_path",
    };
    std::vector<Scenario> chosen;
    for (const Scenario& scenario : scenarios()) {
        // A name that the table lacks is skipped without a word here; the size test at the end of
        // the file makes that visible.
        if (std::find(names.begin(), names.end(), scenario.name) != names.end()) {
            chosen.push_back(scenario);
        }
    }
    return chosen;
}

class ExecutableScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(ExecutableScenario, EndsInExpectedState) {
    ExecutableBackend backend;
    runScenario(GetParam(), backend);
}

INSTANTIATE_TEST_SUITE_P(Table, ExecutableScenario, ::testing::ValuesIn(throughExecutable()),
                         ScenarioName());

TEST(ExecutableScenarioSelection, FindsEveryName) {
    // The number is the length of the name list above and has to change with it. A scenario
    // renamed in the table makes the count fall short.
    EXPECT_EQ(throughExecutable().size(), 8u);
}

}  // namespace
}  // namespace merix::wrensetup::testing
