/*
 * Reads a whole file into a string and tells a missing file apart from one that cannot be opened
 * or read. The descriptor sits in a guard object that closes it on every return path, and failures
 * are turned into text from errno.
 */
#include "wrensetup/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace merix::wrensetup {

namespace {

bool report(std::string* error, std::string_view what, const std::string& path, int code) {
    if (error) {
        *error = std::string(what) + " " + path + ": " + std::strerror(code);
    }
    return false;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

ReadStatus readWholeFile(const std::string& path, std::string& data, std::string* error) {
    // Cleared first, so a missing file leaves data empty; after a failed read it may hold the part
    // read so far.
    data.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file is an ordinary result, so the error text stays untouched.
        if (errno == ENOENT) {
            return ReadStatus::Missing;
        }
        report(error, "cannot open", path, errno);
        return ReadStatus::Failed;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) {
            return ReadStatus::Ok;
        }
        if (n < 0) {
            // A signal interrupted the call before it delivered bytes, so the same read is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            report(error, "cannot read", path, errno);
            return ReadStatus::Failed;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace merix::wrensetup
