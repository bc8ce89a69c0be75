#include "tools/make_assets/bmp_writer.h"

#include "platform/formats/byte_order.h"

namespace assets {

using platform::AppendLe16;
using platform::AppendLe32;

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  const auto width = static_cast<std::uint32_t>(picture.width());
  const auto height = static_cast<std::uint32_t>(picture.height());
  const std::uint32_t stride = (3 * width + 3) / 4 * 4;
  const std::uint32_t pixelBytes = stride * height;
  constexpr std::uint32_t kHeaders = 14 + 40;
  constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

  std::vector<std::uint8_t> out;
  out.reserve(kHeaders + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  AppendLe32(out, kHeaders + pixelBytes);
  AppendLe32(out, 0);
  AppendLe32(out, kHeaders);
  AppendLe32(out, 40);
  AppendLe32(out, width);
  AppendLe32(out, height);  // positive: rows stored bottom-up
  AppendLe16(out, 1);
  AppendLe16(out, 24);
  AppendLe32(out, 0);  // uncompressed
  AppendLe32(out, pixelBytes);
  AppendLe32(out, kPixelsPerMetre);
  AppendLe32(out, kPixelsPerMetre);
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  for (int y = picture.height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb& p = picture.at(x, y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    for (std::uint32_t i = 3 * width; i < stride; ++i) {
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace assets
