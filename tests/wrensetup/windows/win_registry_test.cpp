// The scenario table against the real registry and profile functions (run under Wine in CI), and
// what only the Windows side has: UTF-16 values, value types, console code pages.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scenarios.h"
#include "wrensetup/win_registry.h"

namespace merix::wrensetup::testing {
namespace {

const std::wstring kVendorPath = L"SOFTWARE\\Vantor Engineering, Inc.";
const std::wstring kToolPath = kVendorPath + L"\\ZELTools";

// The size is in bytes and includes the terminating zero: "abc" is stored as 4 * 2 = 8 bytes.
// ASSERT_EQ needs a void function and leaves only this one, so the caller carries on after a
// failure.
void setString(HKEY key, const std::wstring& name, const std::wstring& text) {
    ASSERT_EQ(
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
}

// Creates missing keys along the path, or opens the key if it exists. The caller must close the
// handle. EXPECT is used because ASSERT cannot return from a function with a result.
HKEY createToolKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kToolPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

// A path built from a narrow string would be read in the process's code page on Windows, so the
// UTF-8 text is widened first.
std::filesystem::path widePath(const std::string& utf8) {
    return std::filesystem::path(toWide(utf8));
}

// Works on the machine's real vendor key and a fixed INI path, so it needs write access to
// HKEY_LOCAL_MACHINE, and two runs at the same time would disturb each other.
class RegistryBackend : public ScenarioBackend {
  public:
    void seed(const std::optional<Values>& values) override {
        LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVendorPath.c_str());
        ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
        // Removes the vendor key itself if the call above left it. "Not found" is accepted both
        // times, because the key may be gone already.
        status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kVendorPath.c_str());
        ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
        // nullopt stops here with no vendor key at all, while an empty map goes on to create a
        // tool key without values.
        if (!values) {
            return;
        }
        HKEY key = createToolKey();
        for (const auto& [name, text] : *values) {
            setString(key, toWide(name), toWide(text));
        }
        RegCloseKey(key);
    }

    std::optional<Values> snapshot() override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kToolPath.c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        Values values;
        std::vector<wchar_t> name(16384);
        std::vector<BYTE> data(65536);
        for (DWORD index = 0;; ++index) {
            // RegEnumValueW overwrites both sizes with the lengths it found, so they must be set
            // back to the full buffer sizes in each round.
            DWORD nameSize = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = 0;
            if (RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type, data.data(),
                              &dataSize) != ERROR_SUCCESS) {
                break;
            }
            std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()),
                                   dataSize / sizeof(wchar_t));
            std::string shown;
            // A value of another type becomes a marker such as "<type 4>" for REG_DWORD, so it
            // shows up as a difference instead of being read as text.
            if (type != REG_SZ) {
                shown = "<type " + std::to_string(type) + ">";
            } else if (text.empty() || text.back() != L'\0') {
                shown = "<no zero>" + toUtf8(text);
            } else {
                shown = toUtf8(text.substr(0, text.size() - 1));
            }
            values[toUtf8(std::wstring_view(name.data(), nameSize))] = shown;
        }
        RegCloseKey(key);
        return values;
    }

    std::string iniPath(bool folderMissing) override {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        std::filesystem::path folder = std::filesystem::path(temp) /
                                       (folderMissing ? L"wrensetup-missing" : L"wrensetup-tests");
        std::error_code ignored;
        // Deleting the folder makes sure that it is missing even if something created it earlier.
        // The other folder is kept between scenarios.
        if (folderMissing) {
            std::filesystem::remove_all(folder, ignored);
        } else {
            std::filesystem::create_directories(folder, ignored);
        }
        return toUtf8((folder / L"kt500.ini").wstring());
    }

    void writeIni(const std::string& path, const std::optional<std::string>& text) override {
        std::error_code ignored;
        // The old file goes first, so that nullopt really means no file and nothing from the
        // previous scenario remains.
        std::filesystem::remove(widePath(path), ignored);
        if (text) {
            std::ofstream(widePath(path), std::ios::binary) << *text;
        }
    }

    std::optional<std::string> readIni(const std::string& path) override {
        std::ifstream in(widePath(path), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return replaceAll(std::string(std::istreambuf_iterator<char>(in), {}), "\r\n", "\n");
    }

    RunResult runRegistrar(const std::string& arguments) override {
        // The quotes keep the blank in the path from ending the program name. The registrar runs
        // inside the test process, so its message comes from the Outcome and not from a console.
        std::string line = R"("C:/Program Files/install/wrensetup.exe")";
        if (!arguments.empty()) {
            line += " " + arguments;
        }
        WinRegistry registry;
        WinIniWriter ini;
        Outcome outcome = run(parseCommand(commandLineFromRaw(line)), registry, ini);
        return {outcome.exitCode, std::string(outcome.message)};
    }
};

class RegistryScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(RegistryScenario, EndsInExpectedState) {
    RegistryBackend backend;
    runScenario(GetParam(), backend);
}

// The scenario names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RegistryScenario, ::testing::ValuesIn(scenarios()), ScenarioName());

class WinRegistryValues : public ::testing::Test {
  protected:
    void SetUp() override {
        // The empty map gives each test an existing key without leftovers. seed closes its own
        // handle, so the test opens another one for itself.
        RegistryBackend().seed(Values{});
        key_ = createToolKey();
    }
    void TearDown() override { RegCloseKey(key_); }
    HKEY key_ = nullptr;
};

// The read buffer counts UTF-16 characters: 254 Chinese characters fit, 255 do not.
TEST_F(WinRegistryValues, ReadBufferHolds254Characters) {
    // This character takes three bytes in UTF-8, so 254 of them make 762 bytes. A limit counted in
    // bytes would wrongly refuse them.
    setString(key_, L"fits", std::wstring(254, L'\u4E2D'));
    setString(key_, L"toolong", std::wstring(255, L'\u4E2D'));
    DWORD number = 7;
    RegSetValueExW(key_, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    // Stores three characters without the terminating zero. The read must return all of "abc" and
    // not cut off the last character.
    RegSetValueExW(key_, L"nozero", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"),
                   3 * sizeof(wchar_t));

    WinRegistry registry;
    std::unique_ptr<ToolKey> key = registry.openToolKey();
    ASSERT_TRUE(key);
    ValueRead fits = key->read("fits");
    EXPECT_EQ(fits.status, ValueStatus::Ok);
    EXPECT_EQ(toWide(fits.text), std::wstring(254, L'\u4E2D'));
    // Too long and wrong type are both Failed, which callers can tell from Missing.
    EXPECT_EQ(key->read("toolong").status, ValueStatus::Failed);
    EXPECT_EQ(key->read("number").status, ValueStatus::Failed);
    EXPECT_EQ(key->read("nozero").text, "abc");
    EXPECT_EQ(key->read("absent").status, ValueStatus::Missing);
    // The registry ignores case in value names, so this finds "fits".
    EXPECT_EQ(key->read("FITS").status, ValueStatus::Ok);

    EXPECT_TRUE(registry.fitsReadBuffer(toUtf8(std::wstring(254, L'\u4E2D'))));
    EXPECT_FALSE(registry.fitsReadBuffer(toUtf8(std::wstring(255, L'\u4E2D'))));

    // Names and texts outside ASCII must survive the way to UTF-16 and back. The second remove
    // shows that the first one deleted the value.
    EXPECT_TRUE(key->write("中文", "值"));
    EXPECT_EQ(key->read("中文").text, "值");
    EXPECT_EQ(key->remove("中文"), ValueStatus::Ok);
    EXPECT_EQ(key->remove("中文"), ValueStatus::Missing);
}

TEST(WinOutput, MessagesConvertToTheCodePage) {
    // The expected bytes are written as escapes, so they do not depend on the encoding of the
    // source file.
    EXPECT_EQ(toCodePage(toWide(kInstallFailed), 936), "\xCE\xDE\xB7\xA8\xD7\xA2\xB2\xE1\n");
    EXPECT_EQ(toCodePage(toWide(kInvalidCommandLine), 936),
              "\xC3\xFC\xC1\xEE\xD0\xD0\xCE\xDE\xD0\xA7\n");
    EXPECT_EQ(toUtf8(toWide(kUninstallFailed)), kUninstallFailed);
}

}  // namespace
}  // namespace merix::wrensetup::testing
