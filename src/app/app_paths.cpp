/*
 * Derives every path from the program's own path by plain string joining, without checking that
 * the files exist. The settings file is read twice, because the tag from the first lookup is the
 * key of the second.
 */
#include "app/app_paths.h"

#include "app/profile.h"

namespace merix {

std::string programFolder(std::string_view programPath) {
    const std::size_t last = programPath.find_last_of("\\/");
    // Keeping the separator lets callers append names directly: "C:\app\z.exe" gives "C:\app\".
    return last == std::string_view::npos ? std::string{}
                                          : std::string(programPath.substr(0, last + 1));
}

AppPaths resolveAppPaths(std::string_view programPath) {
    AppPaths paths;
    paths.exeFolder = programFolder(programPath);
    paths.settingsPath = paths.exeFolder + std::string(kSettingsFile);
    const std::string tag = readProfileString(paths.settingsPath, kSettingsSection,
                                              kLanguageTypeKey, kDefaultLanguageType);
    const std::string file =
        readProfileString(paths.settingsPath, kLanguageNameSection, tag, kDefaultLanguageFile);
    paths.languagePath = paths.exeFolder + std::string(kLanguageFolder) + file;
    return paths;
}

}  // namespace merix
