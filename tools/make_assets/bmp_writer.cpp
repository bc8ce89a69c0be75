#include "tools/make_assets/bmp_writer.h"

#include "platform/formats/bmp_file.h"

namespace assets {

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  platform::BmpFile file;  // the 40-byte header, 24 bits, no compression, 72 dots per inch
  file.width = picture.width();
  file.height = picture.height();  // positive: rows stored bottom-up
  file.pixels = platform::Rows24(picture.width(), picture.height(), [&picture](int x, int y) {
    const Rgb& p = picture.at(x, y);
    return std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
  });
  return file.Build();
}

}  // namespace assets
