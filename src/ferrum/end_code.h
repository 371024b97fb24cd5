// The end code the module waits for in word 112 of its block.
#pragma once

#include <cstdint>

namespace merix::ferrum {

inline constexpr uint16_t kModuleEndCode = 0xA55A;

}  // namespace merix::ferrum
