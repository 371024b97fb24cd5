// Replacing a whole file so that a failure or a crash leaves either the old content or the new,
// never a mix: the bytes go to a temporary file beside the target, are flushed to the disk, and
// the temporary file is renamed over the target (on Windows the platform's replace call), then
// the folder is flushed so that the rename itself lasts. Standard C++ and the platform's file
// calls only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace merix::files {

// Replaces the file at `path` by `bytes`, creating it when missing. An existing file keeps its
// permission bits (and, where allowed, its owner); a new one gets the user's default (0666 less
// the umask). A symbolic link is
// followed, so the file it names is replaced, not the link. On failure the old file is unchanged,
// no temporary file is left, `reason` (when given) gets the system's reason, and false is
// returned.
//
// `Durability::synced` (the default) flushes the bytes to the disk before the rename and the
// folder after it, so the new content survives a crash of the machine. `Durability::renamed`
// leaves both to the system: the replacement is as atomic, and as lasting against a crash or kill
// of the writing process (the system holds the bytes), but a crash of the machine soon after may
// lose it; syncFile makes it last later, once for many replacements.
enum class Durability { synced, renamed };
bool replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 std::string* reason = nullptr, Durability durability = Durability::synced);

// Flushes the file at `path` and its folder to the disk; false with the system's reason.
bool syncFile(const std::filesystem::path& path, std::string* reason = nullptr);

// Replaces one file whole again and again, as replaceFile with Durability::renamed does, for
// the price of writing the bytes into memory the system holds: the new content goes into a spare
// file beside the target (the one that held the content before last), and one atomic exchange
// of the two names puts it in place; the old content becomes the spare. Where the system cannot
// exchange names, each replacement is a fresh temporary file renamed over the target. The spare
// (NAME.tmp-NUMBER, as leftoverTemporaries finds it) goes with this object. Only the sole writer
// of `path` may use one.
class RepeatedReplacement {
  public:
    explicit RepeatedReplacement(std::filesystem::path path);
    ~RepeatedReplacement();
    RepeatedReplacement(const RepeatedReplacement&) = delete;
    RepeatedReplacement& operator=(const RepeatedReplacement&) = delete;

    // As replaceFile: on failure the target is unchanged and `reason` says why.
    bool replace(std::string_view bytes, std::string* reason = nullptr);

  private:
    std::filesystem::path path_;
    std::filesystem::path target_;  // path_ with a symbolic link followed, once known
    std::filesystem::path spare_;
    int spareFd_ = -1;   // the file at spare_
    int targetFd_ = -1;  // the file at target_, once this object put it there
    bool exchanges_ = true;
};

// The temporary files that replacements of `path` left beside it when their process was killed
// half-way (NAME.tmp-NUMBER). Only a sole writer of `path`, before it writes, may remove them:
// another writer's may be in use.
std::vector<std::filesystem::path> leftoverTemporaries(const std::filesystem::path& path);

// The steps of a replacement at which a test can make it fail.
enum class ReplaceFault {
    none,
    createTemp,  // the temporary file cannot be created
    writeHalf,   // the disk fills after half of the bytes
    sync,        // flushing to the disk fails (a synced replacement, or syncFile)
    rename,      // the temporary file cannot take the target's place
};

// The fault hook of tests: while one lives, every replacement on this thread fails at its step,
// as the disk would fail there. Hooks nest; the innermost counts.
// The step a hook makes fail now (none without one): a writer with steps of its own beside a
// replacement (an appended record) fails at its nearest one.
ReplaceFault injectedReplaceFault();
class ScopedReplaceFault {
  public:
    explicit ScopedReplaceFault(ReplaceFault fault);
    ~ScopedReplaceFault();
    ScopedReplaceFault(const ScopedReplaceFault&) = delete;
    ScopedReplaceFault& operator=(const ScopedReplaceFault&) = delete;

  private:
    ReplaceFault previous_;
};

}  // namespace merix::files
