// The text configuration file: 90 numbered entries, GBK bytes, CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "config/module_config.h"

namespace merix {

// The file text of the persistent fields (the text file's whole content).
std::string formatConfigText(const PersistentConfig& config);

// Loads the 90 persistent fields from a text as read from a file (only the text before the first
// zero byte counts). Values are found purely by the order of their "=" and ";" pairs; labels are
// not examined. On failure (fewer than 90 values) the record is unchanged. Application state
// (slot start addresses and the rest) is never touched.
bool parseConfigText(ModuleConfig& config, std::string_view text);

}  // namespace merix
