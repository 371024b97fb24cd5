// The few operating-system calls the application shell needs, kept in one place.
#pragma once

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

// The whole content of a file given in stored form; none when it cannot be opened or read.
std::optional<std::string> readFileBytes(std::string_view storedPath);

}  // namespace merix
