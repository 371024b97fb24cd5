/*
 * Wraps the system calls for the program's own path, file reading and file stamps, with one
 * Windows and one POSIX version where the systems differ. Files are reached through nativePath,
 * which turns a stored path into one the system can open. File stamps and fileClockNowNs use the
 * same unit and epoch, so their times can be compared directly.
 */
#include "app/platform.h"

#include <atomic>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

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
        // A path that does not fit is cut off and the return value equals the buffer size, so only
        // a smaller value proves the path complete; otherwise the buffer doubles and the call is
        // repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()), path.data(),
                        size, nullptr, nullptr);
    return path;
}

std::filesystem::path nativePath(std::string_view storedPath) {
    // The u8string makes the path constructor read the bytes as UTF-8 instead of the system's code
    // page.
    return std::filesystem::path(std::u8string(storedPath.begin(), storedPath.end()));
}

#else

std::string runningProgramPath() {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink truncates silently and adds no terminator, so a completely filled buffer may hold a
    // cut path and counts as unknown.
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
    // Counted before the open, so failed attempts are included.
    ++fileOpens;
    std::ifstream in(nativePath(storedPath), std::ios::binary);
    if (!in)
        return std::nullopt;
    // Read in pieces and stop one byte past the limit, so an oversized file is never held whole.
    std::string bytes;
    char buffer[64 * 1024];
    // The last, short read fails but still delivers bytes, which gcount reveals: 100000 bytes
    // arrive as 65536, then 34464, and the next read gives 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
    // The loop ends alike at end of file and on a read error; bad() tells them apart, so partial
    // content is not returned as the whole.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

#ifdef _WIN32

std::optional<FileStamp> fileStamp(std::string_view storedPath) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(nativePath(storedPath).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    const auto ns = [](FILETIME t) {  // 100 ns ticks since 1601
        const uint64_t ticks = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        // Shifts the start from 1601 to 1970, then scales ticks to nanoseconds: one tick past 1970
        // gives 100.
        return int64_t(ticks - 116444736000000000ULL) * 100;
    };
    FileStamp stamp;
    stamp.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modifiedNs = ns(data.ftLastWriteTime);
    // Device and inode stay 0 here, and the creation time fills the change time's place.
    stamp.changedNs = ns(data.ftCreationTime);
    return stamp;
}

int64_t fileClockNowNs() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return int64_t(ticks - 116444736000000000ULL) * 100;
}

#else

std::optional<FileStamp> fileStamp(std::string_view storedPath) {
    struct stat info {};
    if (::stat(nativePath(storedPath).c_str(), &info) != 0)
        return std::nullopt;
    const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size),
                     ns(info.st_mtim), ns(info.st_ctim)};
}

int64_t fileClockNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

#endif

}  // namespace merix
