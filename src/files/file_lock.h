// An exclusive lock held through an open lock file: whoever holds it is the only one that may
// use what the lock guards (a socket path, a state file). The system releases it when its
// process ends, however it ends, so a lock is never stale. The lock file itself stays: removing
// it would let a second process lock a new file of the same name while the first holds the old.
#pragma once

#include <filesystem>
#include <string>

namespace merix::files {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Outcome {
        locked,  // this object holds the lock now
        busy,    // another holder has it
        failed,  // the lock file cannot be opened or locked (`reason` says why)
    };
    // Takes the lock on `path` (created when missing, mode 0600) without waiting. Another
    // FileLock on the same file conflicts, in this process as in any other.
    Outcome tryLock(const std::filesystem::path& path, std::string* reason = nullptr);
    void unlock();
    bool locked() const;

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace merix::files
