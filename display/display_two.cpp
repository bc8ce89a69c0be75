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
}

void CDisplayTwo::PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
  unsigned char* pixel = frame[y][x];
  pixel[0] = b;
  pixel[1] = g;
  pixel[2] = r;
}

void CDisplayTwo::Update(HWND window) {
  Convert();
  CDisplay::Update(window);
}

void CDisplayTwo::Convert() {
  static_assert(std::endian::native == std::endian::little,
                "a block's two indices are stored as one little-endian 16-bit value");
  // Without a surface there are no rows to convert into.
  if (evenRows != nullptr) {
    for (int y = 0; y < height; ++y) {
      // The thresholds depend only on the parity of x and y: [x & 1][upper-left, upper-right,
      // lower-left, lower-right].
      int thresholds[2][4];
      for (int parity = 0; parity < 2; ++parity) {
        const int left = 2 * parity;
        const int top = 2 * y;
        thresholds[parity][0] = Threshold(left, top);
        thresholds[parity][1] = Threshold(left + 1, top);
        thresholds[parity][2] = Threshold(left, top + 1);
        thresholds[parity][3] = Threshold(left + 1, top + 1);
      }
      unsigned char* even = evenRows[y];
      unsigned char* odd = oddRows[y];
      for (int x = 0; x < width; ++x) {
        const unsigned char* pixel = frame[y][x];
        const int blue = pixel[0];
        const int green = pixel[1];
        const int red = pixel[2];
        const int* t = thresholds[x & 1];
        auto index = [&](int threshold) {
          return blueTerm[clampTable[blue + threshold]] + greenTerm[clampTable[green + threshold]] +
                 redTerm[clampTable[red + threshold]];
        };
        const auto upper = static_cast<std::uint16_t>(index(t[0]) | (index(t[1]) << 8));
        const auto lower = static_cast<std::uint16_t>(index(t[2]) | (index(t[3]) << 8));
        std::memcpy(even, &upper, sizeof upper);
        std::memcpy(odd, &lower, sizeof lower);
        even += 2;
        odd += 2;
      }
    }
  }
}
