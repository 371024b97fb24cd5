// The program's own file version, as the build stamps it (the project version).
#pragma once

#include <array>
#include <cstdint>

namespace merix {

std::array<uint16_t, 4> programVersion();

}  // namespace merix
