/*
 * Returns the four version numbers from the build's macros, major first.
 */
#include "app/program_version.h"

namespace merix {

std::array<uint16_t, 4> programVersion() {
    return {MERIX_VERSION_MAJOR, MERIX_VERSION_MINOR, MERIX_VERSION_PATCH, MERIX_VERSION_TWEAK};
}

}  // namespace merix
