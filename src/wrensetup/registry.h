#pragma once
// The registry as the registrar sees it: one key of the machine-wide hive holding string values.
// Two backends implement it: the Win32 registry on Windows and a file-backed store elsewhere.

#include <memory>
#include <string>
#include <string_view>

namespace merix::wrensetup {

// Path of the tool key below HKEY_LOCAL_MACHINE, and its two parents that /install creates.
inline constexpr std::string_view kSoftwareKey = "SOFTWARE";
inline constexpr std::string_view kVendorKeyName = "Vantor Engineering, Inc.";
inline constexpr std::string_view kToolKeyName = "ZELTools";
inline constexpr std::string_view kToolKeyPath = "SOFTWARE\\Vantor Engineering, Inc.\\ZELTools";

// Every value is read into a buffer of this many characters, the terminating zero included, so a
// value of more than kReadBufferSize - 1 characters cannot be read.
inline constexpr std::size_t kReadBufferSize = 255;

enum class ValueStatus {
    Ok,
    Missing,  // the value does not exist
    Failed,   // it exists but cannot be read (too long, not a string) or the call failed
};

struct ValueRead {
    ValueStatus status = ValueStatus::Failed;
    std::string text;  // UTF-8, without the terminating zero; empty unless status is Ok
};

// An open handle on the tool key; closed when destroyed.
class ToolKey {
  public:
    virtual ~ToolKey() = default;
    virtual ValueRead read(const std::string& name) = 0;
    // Stores `text` as a string value with its terminating zero; false on failure.
    virtual bool write(const std::string& name, const std::string& text) = 0;
    virtual ValueStatus remove(const std::string& name) = 0;
};

// The hive, for the length of one operation.
class Registry {
  public:
    virtual ~Registry() = default;
    // Opens the tool key with full access; nullptr when it does not exist or cannot be opened.
    // The key must not outlive the registry.
    virtual std::unique_ptr<ToolKey> openToolKey() = 0;
    // Creates the vendor key under SOFTWARE and the tool key under it (existing keys are kept).
    virtual bool createToolKey() = 0;
    // Whether a value holding `text` could be read back through the read buffer.
    virtual bool fitsReadBuffer(std::string_view text) const = 0;
    // Ends a successful operation: makes its changes durable. A registry destroyed without a
    // commit drops the changes it can still drop (the file store drops them all).
    virtual bool commit() = 0;
};

// Writes one key of a profile (INI) file the way the platform's profile functions do.
class IniWriter {
  public:
    virtual ~IniWriter() = default;
    virtual bool writeString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
};

}  // namespace merix::wrensetup
