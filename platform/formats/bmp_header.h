// The headers of a BMP file, read and checked against the file before any pixel is: the file
// header, one of the info headers the reader knows, a depth and compression a section can hold, a
// sane size, bit masks that make sense, and pixel data that lies inside the file. The Linux reader
// behind LoadImageA applies these checks, and the Windows build applies them before handing a
// file to the system's own loader, so a damaged picture is treated alike on both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/api/dib_section.h"

namespace platform {

using BmpBytes = std::span<const std::uint8_t>;

constexpr std::int64_t kMaxDimension = std::int64_t{1} << 15;
// The largest section plus headers, colour table and run-length data a little longer than the
// pixels it codes.
constexpr std::int64_t kMaxFileBytes = kMaxSectionBytes / 8 * 9 + (std::int64_t{1} << 16);

struct BmpHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; topDown says how the rows are stored
  bool topDown = false;
  int planes = 0;
  int bitsPerPixel = 0;
  std::uint32_t compression = 0;  // BI_RGB
  std::uint32_t imageSize = 0;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue, for bit-field pixels
  std::int64_t paletteOffset = 0;        // where the colour table starts in the file
  int paletteEntrySize = 4;              // 3 in files with the core header
  std::int64_t pixelOffset = 0;
};

// True when count bytes starting at offset lie inside the file.
bool Fits(BmpBytes file, std::int64_t offset, std::int64_t count);

bool UsesBitFields(const BmpHeader& header);
bool IsPaletteDepth(int bitsPerPixel);
bool IsRle(const BmpHeader& header);

// The file's headers when they pass every check, its pixel data included; nullopt otherwise.
std::optional<BmpHeader> ReadBmpHeader(BmpBytes file);

// The whole file, or nullopt when it is missing, not a regular file, unreadable or larger than
// kMaxFileBytes.
std::optional<std::vector<std::uint8_t>> ReadBmpFileBytes(const char* path);

// Whether the file at path can be read and its headers pass the checks.
bool BmpFileIsWhole(const char* path);

}  // namespace platform
