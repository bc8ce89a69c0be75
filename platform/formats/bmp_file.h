// Writes BMP files field by field: the data-file generator's 24-bit pictures, and the tests'
// files, where every field can be set to exactly the wrong value a test needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/formats/byte_order.h"

namespace platform {

struct BmpFile {
  std::uint32_t headerSize = 40;  // 12 writes the core header with 16-bit sizes
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative for rows stored top-down
  std::uint32_t planes = 1;
  std::uint32_t bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::optional<std::uint32_t> imageSize;  // written as pixels.size() when unset
  std::uint32_t coloursUsed = 0;
  // Written after a 40-byte header, or into the mask fields of a larger one.
  std::vector<std::uint32_t> masks;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB; 3-byte entries after the core header
  std::vector<std::uint8_t> pixels;
  std::optional<std::uint32_t> pixelOffset;  // right after the colour table when unset

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> info;
    AppendLe32(info, headerSize);
    if (headerSize == 12) {
      AppendLe16(info, static_cast<std::uint32_t>(width));
      AppendLe16(info, static_cast<std::uint32_t>(height));
      AppendLe16(info, planes);
      AppendLe16(info, bitsPerPixel);
    } else {
      AppendLe32(info, static_cast<std::uint32_t>(width));
      AppendLe32(info, static_cast<std::uint32_t>(height));
      AppendLe16(info, planes);
      AppendLe16(info, bitsPerPixel);
      AppendLe32(info, compression);
      AppendLe32(info, imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
      AppendLe32(info, 2835);
      AppendLe32(info, 2835);
      AppendLe32(info, coloursUsed);
      AppendLe32(info, 0);
      if (headerSize > 40) {
        for (const std::uint32_t mask : masks) {
          AppendLe32(info, mask);
        }
      }
    }
    info.resize(headerSize, 0);
    if (headerSize == 40) {
      for (const std::uint32_t mask : masks) {
        AppendLe32(info, mask);
      }
    }
    for (const std::uint32_t colour : palette) {
      info.push_back(static_cast<std::uint8_t>(colour));
      info.push_back(static_cast<std::uint8_t>(colour >> 8));
      info.push_back(static_cast<std::uint8_t>(colour >> 16));
      if (headerSize != 12) {
        info.push_back(0);
      }
    }
    const auto offset = pixelOffset.value_or(static_cast<std::uint32_t>(14 + info.size()));
    std::vector<std::uint8_t> file = {'B', 'M'};
    AppendLe32(file, static_cast<std::uint32_t>(offset + pixels.size()));
    AppendLe32(file, 0);
    AppendLe32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.resize(std::max<std::size_t>(file.size(), offset), 0);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};

// Pixel rows in the 24-bit file layout: bottom row first, each padded to four bytes. colour(x, y)
// gives 0x00RRGGBB for pixel (x, y) counted from the top left.
inline std::vector<std::uint8_t> Rows24(int width, int height,
                                        const std::function<std::uint32_t(int, int)>& colour) {
  const int stride = (3 * width + 3) / 4 * 4;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      row[3 * x] = static_cast<std::uint8_t>(c);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return rows;
}

// A 24-bit bottom-up file of the given picture.
inline std::vector<std::uint8_t> Picture24(int width, int height,
                                           const std::function<std::uint32_t(int, int)>& colour) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.pixels = Rows24(width, height, colour);
  return file.Build();
}

}  // namespace platform
