// How long the process has been running, for the start-up figures.
#pragma once

#include <cstdint>

namespace merix {

// Milliseconds since the operating system started this process (10 ms steps on Linux), or since
// this library was loaded where the system does not say.
int64_t millisecondsSinceProcessStart();

}  // namespace merix
