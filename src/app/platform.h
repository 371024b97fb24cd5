// The few operating-system calls the application shell needs, kept in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace merix {

// Full path of the running program in the platform's own form (UTF-8); empty when unknown.
std::string runningProgramPath();

// A path as the program stores it (built from the settings' backslash form, UTF-8) turned into a
// path for opening: on POSIX every backslash becomes '/'.
std::filesystem::path nativePath(std::string_view storedPath);

// The whole content of a file given in stored form; none when it cannot be opened or read, or
// when it holds more than `maxBytes`.
std::optional<std::string> readFileBytes(std::string_view storedPath,
                                         std::size_t maxBytes = static_cast<std::size_t>(-1));
// How many times readFileBytes opened a file so far in this process (tests count reads with it).
std::size_t fileOpenCount();

// What one status query says of a file: equal stamps mean the file was not replaced, resized or
// written in between, as far as its time stamps can tell (changeTime is the inode change time
// where the system has one, so that a write with the modification time set back still shows).
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0, changedNs = 0;  // since the epoch
    bool operator==(const FileStamp&) const = default;
};
// The file's stamp from one status query; none when it cannot be queried (missing, no access).
std::optional<FileStamp> fileStamp(std::string_view storedPath);
// Nanoseconds since the epoch on the clock the file system stamps files with.
int64_t fileClockNowNs();

}  // namespace merix
