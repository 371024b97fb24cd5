/*
 * Derives the program's paths by joining strings; the disk is touched only to read the two
 * settings files. resolveAppPaths takes the folder from the program path, loads each settings file
 * once, then makes two chained lookups: the language tag, and the file name listed under that tag.
 * The environment is consulted only by the overload that is given no user settings path.
 */
#include "app/app_paths.h"

#include <cstdlib>
#include <optional>

#include "app/profile.h"

namespace merix {

namespace {

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The value of `key` in the user's file when it sets it, else in the program's.
std::string settingsValue(const std::optional<DecodedText>& user,
                          const std::optional<DecodedText>& program, std::string_view section,
                          std::string_view key, std::string_view fallback) {
    // The order of this list is the precedence, and it applies key by key: a user file that sets
    // only the tag still gets the file name from the program's file. A file that could not be read
    // is an empty optional and is skipped.
    for (const std::optional<DecodedText>* file : {&user, &program}) {
        if (*file) {
            if (auto value = findProfileValue((*file)->utf8, (*file)->source, section, key))
                return *std::move(value);
        }
    }
    return std::string(fallback);
}

}  // namespace

std::string programFolder(std::string_view programPath) {
    // The separator stays in the result, so callers append names directly: "C:\tools\m.exe" gives
    // "C:\tools\", while a bare "m.exe" gives an empty folder and hence relative paths.
    const std::size_t last = programPath.find_last_of("\\/");
    return last == std::string_view::npos ? std::string{}
                                          : std::string(programPath.substr(0, last + 1));
}

std::string userSettingsPath(const char* configHome, const char* home) {
#ifdef _WIN32
    (void)home;
    if (!isSet(configHome))
        return {};
    return std::string(configHome) + "\\" + std::string(kUserSettingsFolder) + "\\" +
           std::string(kUserSettingsFile);
#else
    const std::string tail =
        std::string(kUserSettingsFolder) + "/" + std::string(kUserSettingsFile);
    // Only an absolute folder counts (the base directory rules), so a relative one never makes
    // the program read a file from wherever it was started.
    if (isSet(configHome) && configHome[0] == '/')
        return std::string(configHome) + "/" + tail;
    if (isSet(home))
        return std::string(home) + "/.config/" + tail;
    return {};
#endif
}

std::string userSettingsPathFromEnvironment() {
#ifdef _WIN32
    return userSettingsPath(std::getenv("APPDATA"), nullptr);
#else
    return userSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
#endif
}

AppPaths resolveAppPaths(std::string_view programPath, std::string_view userSettings) {
    AppPaths paths;
    paths.exeFolder = programFolder(programPath);
    paths.settingsPath = paths.exeFolder + std::string(kSettingsFile);
    paths.userSettingsPath = std::string(userSettings);
    const std::optional<DecodedText> user =
        userSettings.empty() ? std::nullopt : readProfileFile(userSettings);
    const std::optional<DecodedText> program = readProfileFile(paths.settingsPath);
    const std::string tag =
        settingsValue(user, program, kSettingsSection, kLanguageTypeKey, kDefaultLanguageType);
    // The tag just found is the key here, so this lookup must come second.
    const std::string file =
        settingsValue(user, program, kLanguageNameSection, tag, kDefaultLanguageFile);
    paths.languagePath = paths.exeFolder + std::string(kLanguageFolder) + file;
    return paths;
}

AppPaths resolveAppPaths(std::string_view programPath) {
    return resolveAppPaths(programPath, userSettingsPathFromEnvironment());
}

}  // namespace merix
