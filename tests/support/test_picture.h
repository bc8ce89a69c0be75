// Pictures made in memory and laid out as a loaded bitmap section (rows bottom-up, padded to four
// bytes), for tests and benchmarks that must not depend on files.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "image/bmp_image.h"

class TestPicture {
 public:
  // Every pixel starts black. The memory is exactly the section's size, so a read past the last
  // row's padding is a read outside the buffer.
  TestPicture(int width, int height)
      : width_(width),
        height_(height),
        stride_((3 * width + 3) / 4 * 4),
        bits_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height)) {}

  int width() const { return width_; }
  int height() const { return height_; }

  void Set(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* pixel = Row(y) + 3 * x;
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
  }
  void Fill(unsigned char r, unsigned char g, unsigned char b) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        Set(x, y, r, g, b);
      }
    }
  }

  // An image whose rows point into this picture's memory; the picture must outlive it. A picture
  // without pixels gives an empty image, as a failed load does.
  std::unique_ptr<CBMPImage> Image() {
    auto image = std::make_unique<CBMPImage>();
    if (width_ <= 0 || height_ <= 0) {
      return image;
    }
    image->width = width_;
    image->height = height_;
    image->rows.reset(new unsigned char*[static_cast<std::size_t>(height_)]);
    for (int y = 0; y < height_; ++y) {
      image->rows[y] = Row(y);
    }
    return image;
  }

 private:
  // The section's first row in memory is the picture's bottom row.
  unsigned char* Row(int y) {
    return bits_.data() + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride_;
  }

  int width_;
  int height_;
  int stride_;
  std::vector<unsigned char> bits_;
};
