// The memory behind a device-independent bitmap section.
//
// A section holds its pixels at one depth, rows padded to a multiple of four bytes:
// - 1, 4 or 8 bits: palette indices, the leftmost pixel in the most significant bits of its byte,
//   with the colour table in palette (entries past the table the section was given are black);
// - 16 or 32 bits: pixels as little-endian words whose red, green and blue bits masks gives;
// - 24 bits: blue, green and red bytes, three a pixel.
// CreateDIBSection makes 8, 24 and 32-bit sections stored either way up. A section loaded from a
// file keeps the file's depth and is always stored bottom-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/api/zeroed_allocator.h"

namespace platform {

// Sections larger than this are refused rather than allocated, whether made or loaded from a file.
constexpr std::int64_t kMaxSectionBytes = std::int64_t{256} << 20;

struct DibSection {
  int width = 0;
  int height = 0;  // always positive; topDown says how the rows are stored
  bool topDown = false;
  int bitsPerPixel = 0;
  int stride = 0;  // bytes per stored row, a multiple of 4
  // Untouched zero pages until written: a picture that claims more than its data fills costs only
  // what it writes.
  std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> bits;
  std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB, for 1, 4 and 8-bit sections
  std::array<std::uint32_t, 3> masks{};      // red, green, blue, for 16 and 32-bit sections

  // Bytes per row for a width and depth: whole pixels rounded up to a multiple of four bytes.
  static std::int64_t StrideFor(std::int64_t width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
  }
};

}  // namespace platform
