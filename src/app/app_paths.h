// The paths the program works out at start-up: its folder, its settings files and the language
// file the settings name. They keep the platform's form (backslashes on Windows); nativePath
// (platform.h) turns one into a path for opening.
//
// Two settings files: the one beside the program (the default, which an administrator sets for
// everyone) and the user's own in the user's configuration folder. A key the user's file sets
// wins over the same key beside the program, so a user picks the language without writing into
// the program's folder; every key the user's file leaves out comes from the program's.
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
// The user's settings file, below the user's configuration folder.
inline constexpr std::string_view kUserSettingsFolder = "z4-merix";
inline constexpr std::string_view kUserSettingsFile = "Z4MERIX.ini";
// The name under which the platform would keep per-user settings; the program stores none.
inline constexpr std::string_view kProfileKeyName = "Y-MERIX Configure Tools";

struct AppPaths {
    std::string exeFolder;         // the program's path up to and including its last separator
    std::string settingsPath;      // exeFolder + "Z4MERIX\Z4MERIX.ini"
    std::string languagePath;      // exeFolder + "Z4MERIX\" + the language file the settings name
    std::string userSettingsPath;  // the user's own settings file; empty when there is no home

    bool operator==(const AppPaths&) const = default;
};

// `programPath` up to and including its last '\' or '/'; empty when it has neither.
std::string programFolder(std::string_view programPath);

// The user's settings file: $XDG_CONFIG_HOME/z4-merix/Z4MERIX.ini, where an unset, empty or
// relative XDG_CONFIG_HOME means $HOME/.config; on Windows %APPDATA%\z4-merix\Z4MERIX.ini (the
// first argument). Empty when no folder is known. Null arguments count as unset.
std::string userSettingsPath(const char* configHome, const char* home);
// The same from this process's environment.
std::string userSettingsPathFromEnvironment();

// The paths of a program at `programPath`, reading its settings files now: the language tag from
// [Z4MERIX] "Language Type" (default "0"), then the file name from [LANGUAGE NAME] under that
// tag (default "Z4MERIX_L.en"), each key from `userSettings` when that file sets it, else from
// the settings file beside the program. Missing settings files give both defaults.
AppPaths resolveAppPaths(std::string_view programPath, std::string_view userSettings);
// The same with the user's settings file of this process's environment.
AppPaths resolveAppPaths(std::string_view programPath);

}  // namespace merix
