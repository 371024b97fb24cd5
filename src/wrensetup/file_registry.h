#pragma once
// The registry on systems without one: the tool key kept in a store file (format in
// store_format.h) that behaves like the machine-wide hive for this key.
//
// One FileRegistry is one operation. Its first use takes an exclusive lock (flock on the store
// file's name + ".lock") and loads the file; changes stay in memory until commit(), which
// replaces the file as a whole. A failure or crash before the rename leaves the old file, and two
// runs at once never interleave.

#include <chrono>
#include <memory>
#include <string>

#include "wrensetup/posix_file.h"
#include "wrensetup/registry.h"
#include "wrensetup/store_format.h"

namespace merix::wrensetup {

inline constexpr std::string_view kStoreFileVariable = "WRENSETUP_REGISTRY_FILE";
inline constexpr std::string_view kDefaultStoreFile = "/var/lib/wrensetup/registry";

// WRENSETUP_REGISTRY_FILE when set and not empty, else the machine-wide default.
std::string storeFileFromEnvironment();

struct StoreOptions {
    std::string path;
    std::chrono::milliseconds lockTimeout{10000};
    // A failure to simulate: the n-th value change (write or remove, counted from 1) on the tool
    // key. A step of the commit fails under a files::ScopedReplaceFault.
    int failValueChange = 0;
};

class FileRegistry : public Registry {
  public:
    explicit FileRegistry(StoreOptions options);
    ~FileRegistry() override;
    FileRegistry(const FileRegistry&) = delete;
    FileRegistry& operator=(const FileRegistry&) = delete;

    std::unique_ptr<ToolKey> openToolKey() override;
    bool createToolKey() override;
    bool fitsReadBuffer(std::string_view text) const override;
    bool commit() override;

    // What went wrong with the store file, for the log; empty when nothing did.
    const std::string& diagnostic() const { return diagnostic_; }

  private:
    class Key;

    bool load();
    bool lockAndRead();
    bool changeValue();

    StoreOptions options_;
    enum class State { Unloaded, Loaded, Broken } state_ = State::Unloaded;
    Hive hive_;
    bool dirty_ = false;
    int valueChanges_ = 0;
    int lockFd_ = -1;
    std::string diagnostic_;
};

}  // namespace merix::wrensetup
