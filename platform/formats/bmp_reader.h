// Reads a BMP file into a bitmap section whose rows are stored bottom-up, 4-byte aligned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/api/dib_section.h"

namespace platform {

std::optional<DibSection> ReadBmp(std::span<const std::uint8_t> file);
std::optional<DibSection> ReadBmpFile(const char* path);

}  // namespace platform
