#include "config/config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <system_error>

#include "config/config_binary.h"
#include "config/config_text.h"
#include "files/replace_file.h"

namespace merix {
namespace fs = std::filesystem;

namespace {

ConfigFileResult failure(ConfigFileError error, std::string detail = {}, int code = 0) {
    return {error, std::move(detail), code};
}

// The system's failure as it stands in errno.
ConfigFileResult systemFailure(ConfigFileError error) {
    const int code = errno;
    return failure(error, code != 0 ? std::strerror(code) : std::string(), code);
}

}  // namespace

// Looks at the last path component, so a dot in a directory name does not count. "a.cfg.txt" is
// text, ".cfg" is binary, and "name." has an empty extension and gives no format.
std::optional<ConfigFileFormat> configFileFormat(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension == "txt")
        return ConfigFileFormat::text;
    if (extension == "cfg")
        return ConfigFileFormat::binary;
    return std::nullopt;
}

std::string ConfigFileResult::reason() const {
    std::string text;
    // The cases that break out of the switch can carry a system detail, as in "cannot read:
    // Permission denied"; the others return a fixed text.
    switch (error) {
        case ConfigFileError::none:
            return "ok";
        case ConfigFileError::unknownExtension:
            return "unknown extension (use .txt or .cfg)";
        case ConfigFileError::notFound:
            return "no such file";
        case ConfigFileError::notAFile:
            return "not a regular file";
        case ConfigFileError::cannotRead:
            text = "cannot read";
            break;
        case ConfigFileError::cannotWrite:
            text = "cannot write";
            break;
        case ConfigFileError::badFormat:
            return "not a valid configuration file";
    }
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

ConfigFileResult readFilePrefix(const fs::path& path, std::size_t limit, std::string& bytes) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return failure(ConfigFileError::notFound);
    if (!ec && status.type() != fs::file_type::regular)
        return failure(ConfigFileError::notAFile);

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return systemFailure(ConfigFileError::cannotRead);
    std::string content(limit, '\0');
    in.read(content.data(), static_cast<std::streamsize>(limit));
    if (in.bad())
        return systemFailure(ConfigFileError::cannotRead);
    content.resize(static_cast<std::size_t>(in.gcount()));
    bytes = std::move(content);
    return {};
}

ConfigFileResult loadConfigFile(ModuleConfig& config, const fs::path& path) {
    const auto format = configFileFormat(path);
    if (!format)
        return failure(ConfigFileError::unknownExtension);

    std::string bytes;
    const std::size_t limit =
        *format == ConfigFileFormat::text ? kConfigTextReadLimit : kConfigBinarySize;
    if (ConfigFileResult read = readFilePrefix(path, limit, bytes); !read)
        return read;

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const bool parsed = *format == ConfigFileFormat::text
                            ? parseConfigText(config, bytes)
                            : parseConfigBinary(config, std::span(data, bytes.size()));
    return parsed ? ConfigFileResult{} : failure(ConfigFileError::badFormat);
}

ConfigFileResult saveConfigFile(const ModuleConfig& config, const fs::path& path) {
    const auto format = configFileFormat(path);
    if (!format)
        return failure(ConfigFileError::unknownExtension);
    std::string bytes;
    if (*format == ConfigFileFormat::text) {
        bytes = formatConfigText(config);
    } else {
        const ConfigBinary image = formatConfigBinary(config);
        bytes.assign(reinterpret_cast<const char*>(image.data()), image.size());
    }
    std::string reason;
    errno = 0;
    if (!files::replaceFile(path, bytes, &reason))
        return failure(ConfigFileError::cannotWrite, reason, errno);
    return {};
}

}  // namespace merix
