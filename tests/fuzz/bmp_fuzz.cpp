// Any bytes as a picture file: loaded through LoadImageA into a CBMPImage, then every pixel that
// its rows promise is read. A loaded image must be 24 bits a pixel with every row inside its
// section; one that fails to load must be left empty.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/bmp_image.h"

namespace {

// The file lives in memory; the reader opens it by name like any other.
const std::string& FileName() {
  static const std::string name = [] {
    const int fd = memfd_create("picture.bmp", 0);
    if (fd < 0) {
      std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return name;
}

void Write(const std::uint8_t* data, std::size_t size) {
  const int fd = std::stoi(FileName().substr(FileName().rfind('/') + 1));
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
}

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Write(data, size);
  CBMPImage image;
  if (!image.Load(FileName().c_str())) {
    Require(image.bitmap == nullptr && image.width == 0 && image.height == 0 &&
            image.rows == nullptr);
    return 0;
  }
  const BITMAP& desc = image.bitmapDesc;
  Require(image.width > 0 && image.height > 0 && image.rows != nullptr);
  Require(desc.bmBitsPixel == 24 && desc.bmWidth == image.width && desc.bmHeight == image.height);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(image.width);
  Require(desc.bmWidthBytes >= 0 && static_cast<std::size_t>(desc.bmWidthBytes) >= rowBytes);
  const auto* begin = static_cast<const unsigned char*>(desc.bmBits);
  const unsigned char* end =
      begin + static_cast<std::size_t>(desc.bmWidthBytes) * static_cast<std::size_t>(image.height);
  unsigned sum = 0;
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = image.rows[y];
    Require(row >= begin && row + rowBytes <= end);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      sum += row[i];
    }
  }
  // Keeps the reads from being optimised away.
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
