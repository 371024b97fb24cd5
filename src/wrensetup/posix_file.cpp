#include "wrensetup/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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
    // Closes now so that the error of the close is seen.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A symbolic link is followed, so that the file it names is replaced rather than the link.
std::string resolveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReadStatus readWholeFile(const std::string& path, std::string& data, std::string* error) {
    data.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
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
            if (errno == EINTR) {
                continue;
            }
            report(error, "cannot read", path, errno);
            return ReadStatus::Failed;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

bool replaceWholeFile(const std::string& path, std::string_view data, std::string* error,
                      ReplaceFault fault) {
    const std::string target = resolveTarget(path);
    std::string temp = target + ".XXXXXX";
    if (fault == ReplaceFault::CreateTemp) {
        return report(error, "cannot create a file beside", target, EACCES);
    }
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return report(error, "cannot create a file beside", target, errno);
    }
    auto abandon = [&](std::string_view what) {
        int code = errno;
        ::unlink(temp.c_str());
        return report(error, what, target, code);
    };

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd.get(), old.st_mode & 07777);
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Only the owner can be kept by an unprivileged writer; the mode is enough then.
        }
    } else {
        ::fchmod(fd.get(), 0644);
    }
    if (fault == ReplaceFault::WriteHalf) {
        writeAll(fd.get(), data.substr(0, data.size() / 2));
        errno = ENOSPC;
        return abandon("cannot write");
    }
    if (!writeAll(fd.get(), data)) {
        return abandon("cannot write");
    }
    if (fault == ReplaceFault::Sync || ::fsync(fd.get()) != 0) {
        if (fault == ReplaceFault::Sync) {
            errno = EIO;
        }
        return abandon("cannot flush");
    }
    if (!fd.close()) {
        return abandon("cannot write");
    }
    if (fault == ReplaceFault::Rename || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (fault == ReplaceFault::Rename) {
            errno = EXDEV;
        }
        return abandon("cannot replace");
    }
    // The rename itself becomes durable with the folder.
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
    return true;
}

}  // namespace merix::wrensetup
