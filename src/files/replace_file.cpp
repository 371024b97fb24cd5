/*
 * Replaces a file's content as a whole: the new bytes go to a second file in the same folder,
 * which then takes over the target's name, so a failure while writing leaves the old content in
 * place. replaceFile and syncFile call the replace and sync of the platform, on Unix after
 * following a symbolic link. RepeatedReplacement serves frequent writes of one path; on Linux it
 * keeps a spare file and swaps names with the target. The steps consult a per-thread fault value,
 * set by ScopedReplaceFault, to fail on demand with a system error code.
 */
#include "files/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace merix::files {

namespace {

// One value per thread: a fault set on one thread does not disturb replacements running on
// another.
thread_local ReplaceFault activeFault = ReplaceFault::none;

bool injected(ReplaceFault step) {
    return activeFault == step;
}

// The result is false in every case, so a failing step can return the call directly; a null reason
// drops the text.
bool report(std::string* reason, std::string_view text) {
    if (reason)
        *reason = text;
    return false;
}

// leftoverTemporaries recognizes files by this mark followed by digits only, so it has to change
// together with temporaryBeside.
constexpr std::string_view kTemporaryMark = ".tmp-";

// A name beside `target` that no other writer picks at the same moment.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::filesystem::path temporary = target;
    // The += extends the file name itself, where /= would add a path component: "state" becomes
    // something like "state.tmp-52817". Should the number be taken already, the exclusive create
    // in the callers fails instead of overwriting that file.
    temporary += std::string(kTemporaryMark) + std::to_string(generator() % 1000000000);
    return temporary;
}

#ifdef _WIN32

std::string systemReason(DWORD code) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    // A code without a system text leaves length 0, and the number itself is reported, for example
    // "error 12345".
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closing twice is harmless: the first call marks the handle invalid, and later ones, the
    // destructor's included, return true without touching it.
    bool close() {
        const bool closed = !valid() || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so large content goes in pieces of at most 1 GiB: 2.5
        // GiB needs at least three calls.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool replace(const std::filesystem::path& target, std::string_view bytes, std::string* reason,
             Durability durability) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return report(reason, "not a regular file");

    const std::filesystem::path temporary = temporaryBeside(target);
    if (injected(ReplaceFault::createTemp))
        return report(reason, systemReason(ERROR_ACCESS_DENIED));
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return report(reason, systemReason(GetLastError()));
    // The caller's GetLastError() is evaluated before this body runs, so the close and delete
    // cannot change the reported code. The handle is closed first because it was opened without
    // sharing, which would make the delete fail.
    const auto abandon = [&](DWORD code) {
        file.close();
        DeleteFileW(temporary.c_str());
        return report(reason, systemReason(code));
    };
    if (injected(ReplaceFault::writeHalf)) {
        writeAll(file.get(), bytes.substr(0, bytes.size() / 2));
        return abandon(ERROR_DISK_FULL);
    }
    if (!writeAll(file.get(), bytes))
        return abandon(GetLastError());
    if (durability == Durability::synced) {
        if (injected(ReplaceFault::sync))
            return abandon(ERROR_WRITE_FAULT);
        if (!FlushFileBuffers(file.get()))
            return abandon(GetLastError());
    }
    // The rename below needs the file closed, since the handle shares nothing.
    if (!file.close())
        return abandon(GetLastError());
    if (injected(ReplaceFault::rename))
        return abandon(ERROR_NOT_SAME_DEVICE);
    // ReplaceFileW keeps the old file's attributes and security; a missing target is a move.
    const bool replaced =
        exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               : MoveFileExW(temporary.c_str(), target.c_str(),
                             durability == Durability::synced ? MOVEFILE_WRITE_THROUGH : 0);
    if (!replaced)
        return abandon(GetLastError());
    return true;
}

bool sync(const std::filesystem::path& target, std::string* reason) {
    if (injected(ReplaceFault::sync))
        return report(reason, systemReason(ERROR_WRITE_FAULT));
    // FlushFileBuffers demands a handle with write access, although nothing is written here.
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !FlushFileBuffers(file.get()))
        return report(reason, systemReason(GetLastError()));
    return true;
}

#else

std::string systemReason(int code) {
    return std::strerror(code);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that the error of the close is seen.
    bool close() {
        const int fd = fd_;
        // Cleared before the close, so that the destructor cannot close the same number again
        // after it has been given to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may accept only part of the bytes; the loop goes on with the remainder.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// A symbolic link is followed, so that the file it names is replaced rather than the link.
std::filesystem::path resolveLink(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // realpath allocates the result, hence the free below. It needs an existing file: for a
        // link that leads nowhere the given path is returned unchanged.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::filesystem::path resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// Flushes the folder that holds `target`, so that a rename in it lasts.
bool syncFolder(const std::filesystem::path& target) {
    // A bare file name has an empty parent path and lies in the current folder.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folderFd.get() >= 0 && ::fsync(folderFd.get()) == 0;
}

bool replace(const std::filesystem::path& target, std::string_view bytes, std::string* reason,
             Durability durability) {
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return report(reason, "not a regular file");

    // The temporary must share the target's folder, because rename cannot move a file across file
    // systems.
    const std::filesystem::path temporary = temporaryBeside(target);
    if (injected(ReplaceFault::createTemp))
        return report(reason, systemReason(EACCES));
    // A new file gets the user's default mode (0666 less the umask), an existing one its own.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return report(reason, systemReason(errno));
    // The code is passed by value, so errno is read before unlink can overwrite it.
    const auto abandon = [&](int code) {
        ::unlink(temporary.c_str());
        return report(reason, systemReason(code));
    };

    // Mode and owner are set on the temporary while it still has its own name, so the target's
    // name never shows the new content with the default mode.
    if (exists) {
        ::fchmod(fd.get(), old.st_mode & 07777);
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Only a privileged writer can keep another owner; the mode is kept all the same.
        }
    }
    if (injected(ReplaceFault::writeHalf)) {
        writeAll(fd.get(), bytes.substr(0, bytes.size() / 2));
        return abandon(ENOSPC);
    }
    if (!writeAll(fd.get(), bytes))
        return abandon(errno);
    // The content is flushed before the rename; in the other order a crash could leave the
    // target's name on content that never reached the disk.
    if (durability == Durability::synced) {
        if (injected(ReplaceFault::sync))
            return abandon(EIO);
        if (::fsync(fd.get()) != 0)
            return abandon(errno);
    }
    // Some file systems report a failed write only at close, so this is checked while the old file
    // can still be kept.
    if (!fd.close())
        return abandon(errno);
    if (injected(ReplaceFault::rename))
        return abandon(EXDEV);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return abandon(errno);

    // The rename itself becomes durable with the folder.
    if (durability == Durability::synced)
        syncFolder(target);
    return true;
}

bool sync(const std::filesystem::path& target, std::string* reason) {
    if (injected(ReplaceFault::sync))
        return report(reason, systemReason(EIO));
    FileDescriptor fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0 || !syncFolder(target))
        return report(reason, systemReason(errno));
    return true;
}

#endif

}  // namespace

#if defined(__linux__)

RepeatedReplacement::RepeatedReplacement(std::filesystem::path path) : path_(std::move(path)) {}

// An open spare is still on disk under its temporary name, holding old or partly written content,
// and is removed. The target's descriptor is only closed.
RepeatedReplacement::~RepeatedReplacement() {
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        ::unlink(spare_.c_str());
    }
    if (targetFd_ >= 0)
        ::close(targetFd_);
}

// Fills the spare file, then exchanges its name with the target's. The former target becomes the
// next spare, so later calls reuse two files instead of creating one each time. Nothing is flushed
// to disk here. The object keeps descriptors and names between calls.
bool RepeatedReplacement::replace(std::string_view bytes, std::string* reason) {
    if (!exchanges_)
        return replaceFile(path_, bytes, reason, Durability::renamed);
    // Resolved once and kept: a symbolic link redirected later does not change where this object
    // writes.
    if (target_.empty())
        target_ = resolveLink(path_);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return report(reason, "not a regular file");
    // A spare is created on the first call, and again after one has taken the target's place by
    // plain rename.
    if (spareFd_ < 0) {
        if (injected(ReplaceFault::createTemp))
            return report(reason, systemReason(EACCES));
        spare_ = temporaryBeside(target_);
        spareFd_ = ::open(spare_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (spareFd_ < 0)
            return report(reason, systemReason(errno));
        if (exists)
            ::fchmod(spareFd_, old.st_mode & 07777);
    }
    // The spare is not the target: a failure here leaves the target as it is.
    const auto fill = [&](std::string_view part) {
        // Writing starts at offset 0 over whatever the spare held before. An interrupted call
        // gives n = -1, adds nothing to done and is repeated.
        for (std::size_t done = 0; done < part.size();) {
            const ssize_t n =
                ::pwrite(spareFd_, part.data() + done, part.size() - done, off_t(done));
            if (n < 0 && errno != EINTR)
                return false;
            done += n > 0 ? std::size_t(n) : 0;
        }
        // The spare may be longer than the new content: after 100 old bytes and 60 new ones it is
        // cut to 60. With equal sizes the truncation is skipped.
        struct stat now {};
        return (::fstat(spareFd_, &now) == 0 && now.st_size == off_t(part.size())) ||
               ::ftruncate(spareFd_, off_t(part.size())) == 0;
    };
    // The half-filled spare stays open; the next call overwrites it from the start.
    if (injected(ReplaceFault::writeHalf)) {
        fill(bytes.substr(0, bytes.size() / 2));
        return report(reason, systemReason(ENOSPC));
    }
    if (!fill(bytes))
        return report(reason, systemReason(errno));
    if (injected(ReplaceFault::rename))
        return report(reason, systemReason(EXDEV));
    // The exchange is one atomic step, so the target's name exists throughout and leads to either
    // the old or the new content.
    if (exists &&
        ::renameat2(AT_FDCWD, spare_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        std::swap(spareFd_, targetFd_);  // the old content is the spare now
        // On the first exchange the old target was never opened here, so the swap leaves -1. The
        // spare's name now leads to that old file, which is opened for reuse.
        if (spareFd_ < 0)
            spareFd_ = ::open(spare_.c_str(), O_RDWR | O_CLOEXEC);
        return true;
    }
    // Meaningful only when the exchange was tried, which needs an existing target; the test below
    // checks exists first for that reason.
    const int code = errno;
    if (exists && code != EINVAL && code != ENOSYS && code != EOPNOTSUPP)
        return report(reason, systemReason(code));
    // No target yet, or a file system that cannot exchange names: the spare takes its place.
    if (::rename(spare_.c_str(), target_.c_str()) != 0)
        return report(reason, systemReason(errno));
    // With no target there was nothing to exchange, so later calls try it again. If the file
    // system refused, the flag turns false and later calls go through replaceFile.
    exchanges_ = !exists;
    if (targetFd_ >= 0)
        ::close(targetFd_);
    // The file just written now bears the target's name, so its descriptor moves along and no
    // spare is left.
    targetFd_ = spareFd_;
    spareFd_ = -1;
    return true;
}

#else

RepeatedReplacement::RepeatedReplacement(std::filesystem::path path) : path_(std::move(path)) {}
RepeatedReplacement::~RepeatedReplacement() = default;

// Without the name exchange, each call makes its own temporary through replaceFile, and no state
// beyond the path is needed.
bool RepeatedReplacement::replace(std::string_view bytes, std::string* reason) {
    return replaceFile(path_, bytes, reason, Durability::renamed);
}

#endif

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* reason,
                 Durability durability) {
#ifdef _WIN32
    return replace(path, bytes, reason, durability);
#else
    return replace(resolveLink(path), bytes, reason, durability);
#endif
}

bool syncFile(const std::filesystem::path& path, std::string* reason) {
#ifdef _WIN32
    return sync(path, reason);
#else
    return sync(resolveLink(path), reason);
#endif
}

// Finds files that an interrupted replacement of `path` left in its folder, and deletes nothing. A
// folder that cannot be opened gives an empty list. A running replacement's temporary matches too.
std::vector<std::filesystem::path> leftoverTemporaries(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
    std::error_code error;
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // At least one digit and nothing else must follow the mark: for "state", "state.tmp-42"
        // matches, but "state.tmp-" and "state.tmp-4a" do not.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives a stable result.
    std::sort(found.begin(), found.end());
    return found;
}

ReplaceFault injectedReplaceFault() {
    return activeFault;
}

// Remembers the value it displaces, so scopes can nest: the inner one's end brings back the outer
// fault, not none. It must be destroyed on the thread that created it, as activeFault is per
// thread.
ScopedReplaceFault::ScopedReplaceFault(ReplaceFault fault) : previous_(activeFault) {
    activeFault = fault;
}

ScopedReplaceFault::~ScopedReplaceFault() {
    activeFault = previous_;
}

}  // namespace merix::files
