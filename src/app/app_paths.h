// The three paths the program works out at start-up: its folder, its settings file and the
// language file the settings name. They keep the platform's form (backslashes on Windows);
// nativePath (platform.h) turns one into a path for opening.
#pragma once

#include <string>
#include <string_view>

namespace merix {

inline constexpr std::string_view kSettingsFile = "Z4MERIX\\Z4MERIX.ini";
inline constexpr std::string_view kLanguageFolder = "Z4MERIX\\";
inline constexpr std::string_view kSettingsSection = "Z4MERIX";
inline constexpr std::string_view kLanguageTypeKey = "Language Type";
inline constexpr std::string_view kDefaultLanguageType = "0";
inline constexpr std::string_view kLanguageNameSection = "LANGUAGE NAME";
inline constexpr std::string_view kDefaultLanguageFile = "Z4MERIX_L.en";
// The name under which the platform would keep per-user settings; the program stores none.
inline constexpr std::string_view kProfileKeyName = "Y-MERIX Configure Tools";

struct AppPaths {
    std::string exeFolder;     // the program's path up to and including its last separator
    std::string settingsPath;  // exeFolder + "Z4MERIX\Z4MERIX.ini"
    std::string languagePath;  // exeFolder + "Z4MERIX\" + the language file the settings name

    bool operator==(const AppPaths&) const = default;
};

// `programPath` up to and including its last '\' or '/'; empty when it has neither.
std::string programFolder(std::string_view programPath);

// The paths of a program at `programPath`, reading its settings file now: the language tag from
// [Z4MERIX] "Language Type" (default "0"), then the file name from [LANGUAGE NAME] under that
// tag (default "Z4MERIX_L.en"). A missing settings file gives both defaults.
AppPaths resolveAppPaths(std::string_view programPath);

}  // namespace merix
