// The rule of the recent files the open dialog offers: the configuration files a user loaded or
// saved last, newest first, each once, a bounded number, and only those still there. The window's
// prompts keep the list per user; this is the list alone. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace merix {

inline constexpr std::size_t kRecentFilesKept = 8;

// `recent` with `path` first: an earlier entry naming the same file goes, and so do the oldest
// beyond `kept`.
std::vector<std::string> withRecentFile(std::vector<std::string> recent, std::string_view path,
                                        std::size_t kept = kRecentFilesKept);

// The entries that still name a file: one deleted, or replaced by a folder, since goes.
std::vector<std::string> existingFiles(const std::vector<std::string>& recent);

}  // namespace merix
