// Loading and saving a configuration file; the format follows the file name's extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/module_config.h"

namespace merix {

enum class ConfigFileFormat { text, binary };

// The format for a path: the text after the last dot of the file name, compared exactly:
// "txt" is text, "cfg" binary, anything else (capitals included) neither.
std::optional<ConfigFileFormat> configFileFormat(const std::filesystem::path& path);

// At most this many bytes of a text file are read.
inline constexpr std::size_t kConfigTextReadLimit = 10000;

enum class ConfigFileError {
    none,
    unknownExtension,  // neither "txt" nor "cfg"
    notFound,
    notAFile,  // a directory or other non-regular entry
    cannotRead,
    cannotWrite,
    badFormat,  // rejected by its reader; the record is unchanged
};

struct ConfigFileResult {
    ConfigFileError error = ConfigFileError::none;
    std::string detail;   // the system's reason for an I/O failure, when there is one
    int systemError = 0;  // the errno value behind `detail`, 0 when unknown

    explicit operator bool() const { return error == ConfigFileError::none; }
    // One line for a person: "no such file", "unknown extension (use .txt or .cfg)", ...
    std::string reason() const;
};

// Reads the file into the record. On any failure the record is unchanged.
ConfigFileResult loadConfigFile(ModuleConfig& config, const std::filesystem::path& path);

// Writes the record to the file. The file is replaced whole (files/replace_file.h): on failure
// an existing file keeps its content and mode, and no partial file is left behind.
ConfigFileResult saveConfigFile(const ModuleConfig& config, const std::filesystem::path& path);

// Reads at most `limit` bytes of a file.
ConfigFileResult readFilePrefix(const std::filesystem::path& path, std::size_t limit,
                                std::string& bytes);

}  // namespace merix
