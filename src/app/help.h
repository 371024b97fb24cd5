// Help command 57670: the platform has no help engine of its own, so the user guide that comes
// with the program is opened in the desktop's viewer for it.
#pragma once

#include <string>
#include <vector>

namespace merix {

inline constexpr int kHelpCommand = 57670;

// Where an installed user guide may lie, first match wins: beside the program's language folder,
// then the package's documentation folder relative to the program's folder.
std::vector<std::string> userGuideCandidates(const std::string& exeFolder);

// Opens the first user guide found; false when there is none or it cannot be shown.
bool openUserGuide(const std::string& exeFolder);

}  // namespace merix
