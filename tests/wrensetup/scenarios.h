#pragma once
// The registrar's scenario table, shared by the file store on Linux and the real registry on
// Windows: each backend runs the same cases and must end in the same state.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wrensetup/registrar.h"

namespace merix::wrensetup::testing {

// Values of the tool key, by name, as strings without their terminating zero.
using Values = std::map<std::string, std::string>;

// Written into command lines and values in place of the INI file's path.
inline constexpr std::string_view kIniPathMark = "{ini}";

struct Scenario {
    std::string name{};
    std::optional<Values> before{};  // nullopt: not even the vendor key exists
    std::string arguments{};         // the command line after the program name and a blank
    int exitCode = 0;
    std::string message{};
    std::optional<Values> after{};           // the tool key afterwards (nullopt: it does not exist)
    std::optional<std::string> iniBefore{};  // nullopt: no such file
    std::optional<std::string> iniAfter{};
    bool iniFolderMissing = false;  // the INI path names a folder that does not exist
};

const std::vector<Scenario>& scenarios();

struct RunResult {
    int exitCode = 0;
    std::string output;  // standard output, UTF-8
};

// What the table needs of a backend besides the registrar's interfaces.
class ScenarioBackend {
  public:
    virtual ~ScenarioBackend() = default;
    // Makes the hive hold exactly `values` in the tool key, or no vendor key at all.
    virtual void seed(const std::optional<Values>& values) = 0;
    // Every value of the tool key, read without the read buffer's limit; nullopt when the key
    // does not exist. A value stored without its terminating zero shows as "<no zero>" + data.
    virtual std::optional<Values> snapshot() = 0;
    // The INI file's path in the platform's form, inside a folder that exists or not.
    virtual std::string iniPath(bool folderMissing) = 0;
    virtual void writeIni(const std::string& path, const std::optional<std::string>& text) = 0;
    // The file's text with CR LF read as LF; nullopt when it does not exist.
    virtual std::optional<std::string> readIni(const std::string& path) = 0;
    // Runs the registrar with these arguments after a program path that contains "/install".
    virtual RunResult runRegistrar(const std::string& arguments) = 0;
};

// Runs one scenario, reporting every difference through GoogleTest.
void runScenario(const Scenario& scenario, ScenarioBackend& backend);

std::string replaceAll(std::string text, std::string_view from, std::string_view to);

// Readable names for parameterised tests.
struct ScenarioName {
    std::string operator()(const ::testing::TestParamInfo<Scenario>& info) const {
        return info.param.name;
    }
};

inline void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

}  // namespace merix::wrensetup::testing
