/*
 * Holds the tool key in memory as a hive parsed from the store file and writes it back on commit.
 * Opening or creating the key runs load, which locks, reads and parses the file once. Key objects
 * then work on the registry's own hive through a reference, so the registry must outlive them.
 * Value changes pass through changeValue, which marks the hive dirty; commit leaves the file alone
 * while nothing is marked. After a successful load the lock is held until the destructor, so
 * reading, changing and replacing form one unit.
 */
#include "wrensetup/file_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "files/replace_file.h"

namespace merix::wrensetup {

namespace {

std::string vendorKeyPath() {
    return std::string(kSoftwareKey) + "\\" + std::string(kVendorKeyName);
}

}  // namespace

std::string storeFileFromEnvironment() {
    const char* path = std::getenv(std::string(kStoreFileVariable).c_str());
    return path && *path ? std::string(path) : std::string(kDefaultStoreFile);
}

// Holds no values of its own, so two open keys see each other's changes at once. It relies on the
// tool key being in the hive: openToolKey checks that before making one, and nothing here takes
// keys out again.
class FileRegistry::Key : public ToolKey {
  public:
    explicit Key(FileRegistry& registry) : registry_(registry) {}

    ValueRead read(const std::string& name) override {
        const StoredValue* value = key().find(name);
        if (!value) {
            return {ValueStatus::Missing, {}};
        }
        // The data must fit the read buffer, and a string without its zero must leave room
        // for it.
        const std::string& data = value->data;
        std::size_t zero = data.find('\0');
        if (data.size() > kReadBufferSize ||
            (zero == std::string::npos && data.size() >= kReadBufferSize)) {
            return {ValueStatus::Failed, {}};
        }
        // Text ends at the first zero; without one, `zero` is npos and substr returns all the
        // data.
        return {ValueStatus::Ok, data.substr(0, zero)};
    }

    bool write(const std::string& name, const std::string& text) override {
        // Asked before the hive is touched, so a simulated failure leaves the old value in place.
        if (!registry_.changeValue()) {
            return false;
        }
        std::string data = text;
        data += '\0';
        if (StoredValue* value = key().find(name)) {
            value->data = std::move(data);
        } else {
            key().values.push_back({name, std::move(data)});
        }
        return true;
    }

    ValueStatus remove(const std::string& name) override {
        // Counts as a change and marks the hive dirty even when the name then proves missing.
        if (!registry_.changeValue()) {
            return ValueStatus::Failed;
        }
        auto& values = key().values;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (sameRegistryName(it->name, name)) {
                values.erase(it);
                return ValueStatus::Ok;
            }
        }
        return ValueStatus::Missing;
    }

  private:
    // Looked up on each use: adding keys to the hive moves them.
    StoredKey& key() { return *registry_.hive_.find(kToolKeyPath); }

    FileRegistry& registry_;
};

FileRegistry::FileRegistry(StoreOptions options) : options_(std::move(options)) {}

FileRegistry::~FileRegistry() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);  // releases the lock
    }
}

bool FileRegistry::load() {
    if (state_ != State::Unloaded) {
        return state_ == State::Loaded;
    }
    // Set before the attempt, so a failure is final: later calls return false without trying the
    // lock again.
    state_ = State::Broken;
    if (!lockAndRead()) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);  // a broken store is not held against other runs
            lockFd_ = -1;
        }
        return false;
    }
    state_ = State::Loaded;
    return true;
}

bool FileRegistry::lockAndRead() {
    const std::string& path = options_.path;
    std::error_code ignored;
    // An error can be ignored because the open below then fails and reports the reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);

    // The lock sits on a separate file because commit replaces the store file; a lock on the old
    // file would not stop a run that opens the new one.
    const std::string lockPath = path + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        diagnostic_ = "cannot open " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + options_.lockTimeout;
    // Polled without blocking so that the timeout can be kept; the lock is tried at least once,
    // even with a timeout of zero.
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            diagnostic_ = "cannot lock " + lockPath + ": " +
                          (errno == EWOULDBLOCK ? "held by another run" : std::strerror(errno));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string text;
    switch (readWholeFile(path, text, &diagnostic_)) {
        case ReadStatus::Missing:
            // No store file yet means an empty hive, so openToolKey returns null until
            // createToolKey has added the key.
            hive_ = {};
            break;
        case ReadStatus::Ok: {
            std::string error;
            std::optional<Hive> hive = parseHive(text, &error);
            if (!hive) {
                diagnostic_ = path + ": damaged store file, " + error;
                return false;
            }
            hive_ = std::move(*hive);
            break;
        }
        case ReadStatus::Failed:
            return false;
    }
    return true;
}

bool FileRegistry::changeValue() {
    // Counted before the comparison, so the default of 0 matches no change. With failValueChange =
    // 2 the first change succeeds, the second fails and the third succeeds again.
    ++valueChanges_;
    if (valueChanges_ == options_.failValueChange) {
        return false;
    }
    dirty_ = true;
    return true;
}

std::unique_ptr<ToolKey> FileRegistry::openToolKey() {
    if (!load() || !hive_.find(kToolKeyPath)) {
        return nullptr;
    }
    return std::make_unique<Key>(*this);
}

bool FileRegistry::createToolKey() {
    if (!load()) {
        return false;
    }
    // The parent key comes first. Keys already there keep their values and do not make the hive
    // dirty.
    for (const std::string& path : {vendorKeyPath(), std::string(kToolKeyPath)}) {
        if (!hive_.find(path)) {
            hive_.keys.push_back({path, {}});
            dirty_ = true;
        }
    }
    return true;
}

bool FileRegistry::fitsReadBuffer(std::string_view text) const {
    // Strictly less, to leave room for the zero that write appends.
    return text.size() < kReadBufferSize;
}

bool FileRegistry::commit() {
    if (state_ != State::Loaded) {
        return false;
    }
    if (!dirty_) {
        return true;
    }
    std::string reason;
    if (!files::replaceFile(options_.path, serializeHive(hive_), &reason)) {
        diagnostic_ = "cannot replace " + options_.path + ": " + reason;
        return false;
    }
    // Cleared only after the replacement succeeded, so a commit that failed can be tried again.
    dirty_ = false;
    return true;
}

}  // namespace merix::wrensetup
