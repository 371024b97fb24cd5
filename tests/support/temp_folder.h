// A fresh folder under the system's temporary folder for one test, removed with everything in it
// at the end, and whole-file reads and writes for what a test puts there or checks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace merix::test {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `relative` (with '/' separators) inside the folder, as text.
    std::string file(std::string_view relative) const;
    // Writes `bytes` to `relative`, creating folders as needed.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);
// Replaces the content of a file (a plain write: tests set up files, they do not save them).
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace merix::test
