/*
 * Supplies ReadBmp and ReadBmpFile as functions that ignore their argument and return nullopt.
 */
#include "platform/bmp_reader.h"

namespace platform {

std::optional<DibSection> ReadBmp(std::span<const std::uint8_t> /*file*/) {
  return std::nullopt;
}

std::optional<DibSection> ReadBmpFile(const char* /*path*/) {
  return std::nullopt;
}

}  // namespace platform
