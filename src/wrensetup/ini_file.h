#pragma once
// Writing one key of a profile (INI) file as the platform's profile functions do: section and key
// found without regard to case, an existing value replaced in place, a new key added at the end
// of its section, a new section at the end of the file, and every other byte kept.

#include <string>
#include <string_view>

#include "wrensetup/registry.h"

namespace merix::wrensetup {

// `file` with `key` of `section` set to `value`. Added lines take the file's line ending (LF when
// the file has none yet).
std::string setProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value);

// Applies setProfileString to a file on disk, creating it when missing and replacing it as a
// whole (see files::replaceFile).
class FileIniWriter : public IniWriter {
  public:
    bool writeString(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) override;
};

}  // namespace merix::wrensetup
