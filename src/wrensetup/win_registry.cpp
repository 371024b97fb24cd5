/*
 * Implements the registry and INI interfaces with Win32 calls, and handles the command line and
 * console output. The rest of the program works in UTF-8 while the wide API takes UTF-16, so text
 * passes through toWide on the way in and toUtf8 on the way out. WinRegistry opens or creates the
 * key, and the WinToolKey it hands out owns the open handle until it is destroyed. Writes go
 * straight to the registry, with no later step to store them.
 */
#include "wrensetup/win_registry.h"

#include <windows.h>

#include <vector>

namespace merix::wrensetup {

namespace {

const std::wstring& toolKeyPath() {
    // Converted once, on first use, and kept for the life of the process.
    static const std::wstring path = toWide(kToolKeyPath);
    return path;
}

// Closes a key opened for a short time on every way out of the function. The handle stays null
// until a call fills it through out(), and null is not closed.
class KeyHandle {
  public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_) {
            RegCloseKey(key_);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

class WinToolKey : public ToolKey {
  public:
    // Takes over an open handle, which the destructor closes; the caller must not close it too.
    explicit WinToolKey(HKEY key) : key_(key) {}
    ~WinToolKey() override { RegCloseKey(key_); }

    ValueRead read(const std::string& name) override {
        wchar_t buffer[kReadBufferSize] = {};
        DWORD type = 0;
        // The size counts bytes, not characters: the buffer's capacity going in, the stored length
        // coming out.
        DWORD size = sizeof buffer;
        LSTATUS status = RegQueryValueExW(key_, toWide(name).c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer), &size);
        if (status == ERROR_FILE_NOT_FOUND) {
            return {ValueStatus::Missing, {}};
        }
        // A value longer than the buffer makes the call return an error, so it ends here as Failed
        // along with values that are not strings.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return {ValueStatus::Failed, {}};
        }
        std::wstring_view data(buffer, size / sizeof(wchar_t));
        // Stored strings need not end in a zero. The text is cut at the first one, or taken whole
        // when there is none and the buffer is not full.
        std::size_t zero = data.find(L'\0');
        if (zero == std::wstring_view::npos && data.size() == kReadBufferSize) {
            return {ValueStatus::Failed, {}};  // no room left for the terminating zero
        }
        return {ValueStatus::Ok, toUtf8(data.substr(0, zero))};
    }

    bool write(const std::string& name, const std::string& text) override {
        std::wstring data = toWide(text);
        // The length is in bytes and includes the terminating zero: "ab" is stored as (2 + 1) * 2
        // = 6 bytes.
        return RegSetValueExW(key_, toWide(name).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }

    ValueStatus remove(const std::string& name) override {
        LSTATUS status = RegDeleteValueW(key_, toWide(name).c_str());
        if (status == ERROR_FILE_NOT_FOUND) {
            return ValueStatus::Missing;
        }
        return status == ERROR_SUCCESS ? ValueStatus::Ok : ValueStatus::Failed;
    }

  private:
    HKEY key_;
};

}  // namespace

std::wstring toWide(std::string_view utf8) {
    // The conversion call reports an error for a length of 0, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    // The first call measures and the second fills. The length is passed explicitly, so the input
    // needs no terminating zero and none is counted in n.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string toCodePage(std::wstring_view wide, unsigned codePage) {
    if (wide.empty()) {
        return {};
    }
    // Measured and filled as in toWide. Characters the code page lacks are replaced by its default
    // character; for UTF-8 the last two arguments have to be null.
    int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                        nullptr, nullptr);
    return bytes;
}

std::string toUtf8(std::wstring_view wide) {
    return toCodePage(wide, CP_UTF8);
}

std::unique_ptr<ToolKey> WinRegistry::openToolKey() {
    HKEY key = nullptr;
    // One handle serves reading, writing and deleting, so an account without full access gets
    // nullptr even where it could read.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, toolKeyPath().c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<WinToolKey>(key);
}

bool WinRegistry::createToolKey() {
    KeyHandle software, vendor, tool;
    // Each call needs the handle the one before it filled, and && keeps that order and stops at
    // the first failure. RegCreateKeyExW opens a key that already exists, so running this again
    // does no harm.
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, toWide(kSoftwareKey).c_str(), 0, KEY_CREATE_SUB_KEY,
                         software.out()) == ERROR_SUCCESS &&
           RegCreateKeyExW(software.get(), toWide(kVendorKeyName).c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, vendor.out(), nullptr) == ERROR_SUCCESS &&
           RegCreateKeyExW(vendor.get(), toWide(kToolKeyName).c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, tool.out(), nullptr) == ERROR_SUCCESS;
}

bool WinRegistry::fitsReadBuffer(std::string_view text) const {
    // Counts UTF-16 units after conversion, not UTF-8 bytes: a three-byte Chinese character counts
    // as one. 254 units fit, while 255 leave no room for the zero.
    return toWide(text).size() < kReadBufferSize;
}

bool WinIniWriter::writeString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
    // The function returns nonzero on success. It looks for a file name without a directory in the
    // Windows directory.
    return WritePrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(),
                                      toWide(value).c_str(), toWide(path).c_str()) != 0;
}

std::string processCommandLine() {
    return toUtf8(GetCommandLineW());
}

void writeToStdout(std::string_view utf8) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is null when the process has no standard output; the message is then dropped
    // silently.
    if (out == nullptr || out == INVALID_HANDLE_VALUE || utf8.empty()) {
        return;
    }
    std::wstring wide = toWide(utf8);
    DWORD mode = 0;
    DWORD written = 0;
    // This call succeeds just for a console, which tells it apart from a file or pipe. A console
    // takes UTF-16 directly, so the text does not depend on its code page.
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string bytes = toCodePage(wide, GetACP());
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace merix::wrensetup
