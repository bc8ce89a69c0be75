// The memory behind a device-independent bitmap section.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

struct DibSection {
  int width = 0;
  int height = 0;  // always positive; topDown says how the rows are stored
  bool topDown = false;
  int bitsPerPixel = 0;
  int stride = 0;  // bytes per stored row, a multiple of 4
  std::vector<std::uint8_t> bits;
  std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB, for 8-bit sections

  // Bytes per row for a width and depth: whole pixels rounded up to a multiple of four bytes.
  static std::int64_t StrideFor(std::int64_t width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
  }
};

}  // namespace platform
