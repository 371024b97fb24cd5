/*
 * Puts a path at the front of a list or drops the entries without a regular file, sharing one
 * conversion from UTF-8.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace merix {

namespace {

std::filesystem::path fromUtf8(std::string_view utf8) {
    // The char8_t string makes the path constructor read the bytes as UTF-8 instead of the native
    // narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// "a/./b.cfg" and "a/b.cfg" name the same file.
std::filesystem::path normal(std::string_view utf8) {
    return fromUtf8(utf8).lexically_normal();
}

}  // namespace

std::vector<std::string> withRecentFile(std::vector<std::string> recent, std::string_view path,
                                        std::size_t kept) {
    const std::filesystem::path chosen = normal(path);
    std::erase_if(recent, [&](const std::string& entry) { return normal(entry) == chosen; });
    recent.insert(recent.begin(), std::string(path));
    if (recent.size() > kept)
        recent.resize(kept);
    return recent;
}

std::vector<std::string> existingFiles(const std::vector<std::string>& recent) {
    std::vector<std::string> there;
    std::ranges::copy_if(recent, std::back_inserter(there), [](const std::string& entry) {
        std::error_code error;
        // The error_code overload turns a failed query into false, so an unreachable entry drops
        // out instead of throwing.
        return !entry.empty() && std::filesystem::is_regular_file(fromUtf8(entry), error);
    });
    return there;
}

}  // namespace merix
