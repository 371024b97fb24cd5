#pragma once
// Whole-file reads and crash-safe whole-file replacement on POSIX systems.

#include <string>
#include <string_view>

namespace merix::wrensetup {

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readWholeFile(const std::string& path, std::string& data, std::string* error);

// Where a replacement can be made to fail, to show that a failure leaves the old file in place.
enum class ReplaceFault { None, CreateTemp, WriteHalf, Sync, Rename };

// Replaces the file at `path` by `data`: written to a temporary file beside it, flushed to disk,
// renamed over the old file (keeping its mode and, where allowed, its owner), then the folder
// flushed. On any failure the old file stays as it was and the temporary file is removed.
bool replaceWholeFile(const std::string& path, std::string_view data, std::string* error,
                      ReplaceFault fault = ReplaceFault::None);

}  // namespace merix::wrensetup
