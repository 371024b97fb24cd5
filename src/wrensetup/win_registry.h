#pragma once
// The Windows side: the tool key in the real registry (HKEY_LOCAL_MACHINE, string values), the
// profile functions for INI files, and console output.

#include <string>
#include <string_view>

#include "wrensetup/registry.h"

namespace merix::wrensetup {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// `wide` in the given code page (for output that is not a console).
std::string toCodePage(std::wstring_view wide, unsigned codePage);

class WinRegistry : public Registry {
  public:
    std::unique_ptr<ToolKey> openToolKey() override;
    bool createToolKey() override;
    // The read buffer holds 255 UTF-16 characters, the terminating zero included.
    bool fitsReadBuffer(std::string_view text) const override;
    // Every registry write is already in place.
    bool commit() override { return true; }
};

class WinIniWriter : public IniWriter {
  public:
    bool writeString(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) override;
};

// The process's command line as the system gives it, in UTF-8.
std::string processCommandLine();

// Writes to standard output: through the console when it is one, else in the ANSI code page.
void writeToStdout(std::string_view utf8);

}  // namespace merix::wrensetup
