// The binary configuration file: a 384-byte image that carries the slot start addresses and the
// parameter groups the chosen input and output functions use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/module_config.h"

namespace merix {

inline constexpr std::size_t kConfigBinarySize = 384;
using ConfigBinary = std::array<uint8_t, kConfigBinarySize>;

// Byte offsets of the parts of the image.
namespace config_binary {
inline constexpr std::size_t kSlotBase = 64;
inline constexpr std::size_t kModeBytes = 72;
inline constexpr std::size_t kFilterBytes = 76;
inline constexpr std::size_t kInputBlock[4] = {80, 88, 96, 104};
inline constexpr std::size_t kPulseBlock[2] = {112, 139};
inline constexpr std::size_t kPwmBlock[2] = {134, 161};
inline constexpr std::size_t kSegmentTable[2] = {166, 230};
inline constexpr std::size_t kEndMark = 383;
inline constexpr uint8_t kEndMarkValue = 0x40;
}  // namespace config_binary

// Only program versions 1.0.0.4 to 1.0.0.6 read binary files.
bool readsConfigBinary(const std::array<uint16_t, 4>& appVersion);

// The binary image of the record (header with appVersion[3], slot addresses, mode and filter
// bytes, and every block the record's function codes call for).
ConfigBinary formatConfigBinary(const ModuleConfig& config);

// Loads the record from a binary image. Fails with the record unchanged when the program version
// does not read binary files, the input is shorter than 384 bytes, or the magic or the end mark
// is wrong; bytes after the 384th are ignored. Fields of blocks that are not present keep their
// values, and so does a mode code whose four bits are not valid for their position.
bool parseConfigBinary(ModuleConfig& config, std::span<const uint8_t> bytes);

}  // namespace merix
