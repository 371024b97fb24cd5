#include "files/file_lock.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace merix::files {

#ifdef _WIN32

FileLock::Outcome FileLock::tryLock(const std::filesystem::path& path, std::string* reason) {
    unlock();
    // No sharing: a second open of the file fails while this handle lives.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION)
            return Outcome::busy;
        if (reason)
            *reason = "error " + std::to_string(code);
        return Outcome::failed;
    }
    handle_ = handle;
    return Outcome::locked;
}

void FileLock::unlock() {
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

bool FileLock::locked() const {
    return handle_ != nullptr;
}

#else

FileLock::Outcome FileLock::tryLock(const std::filesystem::path& path, std::string* reason) {
    unlock();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return Outcome::failed;
    }
    // flock belongs to the open file: it conflicts with every other open of the file, this
    // process's included, and goes with the last descriptor of it.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Outcome::busy;
        if (reason)
            *reason = std::strerror(code);
        return Outcome::failed;
    }
    fd_ = fd;
    return Outcome::locked;
}

void FileLock::unlock() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FileLock::locked() const {
    return fd_ >= 0;
}

#endif

}  // namespace merix::files
