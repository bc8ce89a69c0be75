#include "display/display_two.h"

#include <bit>
#include <cstdint>
#include <cstring>

const unsigned char ditherMatrix[16] = {
    3,  27, 9,  33,  //
    39, 15, 45, 21,  //
    12, 36, 6,  30,  //
    48, 24, 42, 18,
};

namespace {

// The threshold of surface pixel (X, Y): the column picks the matrix row, with rows 0 and 1 and
// rows 2 and 3 exchanged, and the row picks the matrix column.
int Threshold(int surfaceX, int surfaceY) {
  return ditherMatrix[4 * ((surfaceX % 4) ^ 1) + (surfaceY % 4)];
}

}  // namespace

// The frame is left as it is: the first effect clears it before anything is converted.
// cppcheck-suppress uninitMemberVar
CDisplayTwo::CDisplayTwo() {
  // Entry 36b + 6g + r of the colour cube holds the levels 51b, 51g, 51r.
  for (int b = 0; b < 6; ++b) {
    for (int g = 0; g < 6; ++g) {
      for (int r = 0; r < 6; ++r) {
        RGBQUAD& entry = bitmapInfo->bmiColors[36 * b + 6 * g + r];
        entry.rgbBlue = static_cast<BYTE>(51 * b);
        entry.rgbGreen = static_cast<BYTE>(51 * g);
        entry.rgbRed = static_cast<BYTE>(51 * r);
      }
    }
  }
  for (int v = 0; v < 256; ++v) {
    redTerm[v] = static_cast<unsigned char>(v / 51);
    greenTerm[v] = static_cast<unsigned char>(6 * (v / 51));
    blueTerm[v] = static_cast<unsigned char>(36 * (v / 51));
  }
  for (int i = 0; i < 256; ++i) {
    clampTable[i] = static_cast<unsigned char>(i);
    clampTable[256 + i] = 255;
  }
  // The thresholds of a block depend only on the parity of x and y; each channel's share of the
  // four indices is packed one index a byte, in the order the surface stores them.
  const unsigned char* channelTerms[3] = {blueTerm, greenTerm, redTerm};
  for (int yParity = 0; yParity < 2; ++yParity) {
    for (int xParity = 0; xParity < 2; ++xParity) {
      const int left = 2 * xParity;
      const int top = 2 * yParity;
      const int thresholds[4] = {Threshold(left, top), Threshold(left + 1, top),
                                 Threshold(left, top + 1), Threshold(left + 1, top + 1)};
      for (int channel = 0; channel < 3; ++channel) {
        for (int v = 0; v < 256; ++v) {
          std::uint32_t packed = 0;
          for (int k = 0; k < 4; ++k) {
            packed |= std::uint32_t{channelTerms[channel][clampTable[v + thresholds[k]]]}
                      << (8 * k);
          }
          blockTerms[yParity][xParity][channel][v] = packed;
        }
      }
    }
  }
}

void CDisplayTwo::Update(HWND window) {
  Convert();
  CDisplay::Update(window);
}

namespace {

// One block of four indices: the upper two at even, the lower two at odd.
inline void StoreBlock(const std::uint32_t (&t)[3][256], const unsigned char* pixel,
                       unsigned char* even, unsigned char* odd) {
  // Each byte lane adds up one index, at most 215, so no lane carries into the next.
  const std::uint32_t block = t[0][pixel[0]] + t[1][pixel[1]] + t[2][pixel[2]];
  const auto upper = static_cast<std::uint16_t>(block);
  const auto lower = static_cast<std::uint16_t>(block >> 16);
  std::memcpy(even, &upper, sizeof upper);
  std::memcpy(odd, &lower, sizeof lower);
}

}  // namespace

void CDisplayTwo::Convert() {
  static_assert(std::endian::native == std::endian::little,
                "a block's indices are stored from one little-endian 32-bit value");
  // Without a surface there are no rows to convert into.
  if (evenRows == nullptr) {
    return;
  }
  // Kept in locals: the surface's bytes could otherwise alias them and force a reload per pixel.
  const int w = width;
  const int h = height;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t(&evenColumn)[3][256] = blockTerms[y & 1][0];
    const std::uint32_t(&oddColumn)[3][256] = blockTerms[y & 1][1];
    const unsigned char* pixel = frame[y][0];
    unsigned char* even = evenRows[y];
    unsigned char* odd = oddRows[y];
    // Two pixels a step, so that each uses its column parity's tables without a test.
    int x = 0;
    for (; x + 1 < w; x += 2) {
      StoreBlock(evenColumn, pixel, even, odd);
      StoreBlock(oddColumn, pixel + 4, even + 2, odd + 2);
      pixel += 8;
      even += 4;
      odd += 4;
    }
    if (x < w) {
      StoreBlock(evenColumn, pixel, even, odd);
    }
  }
}
