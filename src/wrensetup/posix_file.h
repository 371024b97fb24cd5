#pragma once
// Whole-file reads on POSIX systems (writes replace the file: files/replace_file.h).

#include <string>

namespace merix::wrensetup {

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readWholeFile(const std::string& path, std::string& data, std::string* error);

}  // namespace merix::wrensetup
