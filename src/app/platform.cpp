/*
 * Hides the differences between Windows and Linux in finding the running program and in turning
 * stored paths into ones that can be opened. File reading is shared: it goes through nativePath,
 * counts each attempt and enforces a size limit.
 */
#include "app/platform.h"

#include <atomic>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <algorithm>
#include <array>
#endif

namespace merix {

#ifdef _WIN32

std::string runningProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // The first call only measures the UTF-8 length; the explicit input length keeps a terminator
    // out of the result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()), path.data(),
                        size, nullptr, nullptr);
    return path;
}

std::filesystem::path nativePath(std::string_view storedPath) {
    // The char8_t string makes the path constructor read the bytes as UTF-8 instead of the system
    // code page.
    return std::filesystem::path(std::u8string(storedPath.begin(), storedPath.end()));
}

#else

std::string runningProgramPath() {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts silently, so a completely filled buffer counts as
    // failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::filesystem::path nativePath(std::string_view storedPath) {
    std::string path(storedPath);
    std::ranges::replace(path, '\\', '/');
    return std::filesystem::path(path);
}

#endif

namespace {
std::atomic<std::size_t> fileOpens{0};
}  // namespace

std::size_t fileOpenCount() {
    return fileOpens.load();
}

std::optional<std::string> readFileBytes(std::string_view storedPath, std::size_t maxBytes) {
    // Counted before opening, so failed attempts are included.
    ++fileOpens;
    std::ifstream in(nativePath(storedPath), std::ios::binary);
    if (!in)
        return std::nullopt;
    // Read in pieces and stop one byte past the limit, so an oversized file is never held whole.
    std::string bytes;
    char buffer[64 * 1024];
    // The last, shorter piece makes read fail, yet gcount still reports its bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // A file of exactly maxBytes is accepted.
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace merix
