// The true-colour logical frame, converted on every Update to the 216-colour cube by 4 × 4 ordered
// dithering, each logical pixel becoming a 2 × 2 block of surface pixels.
#pragma once

#include <cstdint>

#include "display/display.h"

// Bayer thresholds 3 × (k + 1); row i, column j is byte 4i + j.
// NOLINTNEXTLINE(readability-identifier-naming): the table keeps the name it is known by
extern const unsigned char ditherMatrix[16];

class CDisplayTwo final : public CDisplay {
 public:
  // Fills the colour table and the lookup tables; the frame is left as it is.
  CDisplayTwo();

  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) override;
  // Converts, then copies as the base does.
  void Update(HWND window) override;
  // Dithers the frame into the surface; does nothing without one.
  void Convert();

  unsigned char redTerm[256];     // v div 51
  unsigned char greenTerm[256];   // 6 × (v div 51)
  unsigned char blueTerm[256];    // 36 × (v div 51)
  unsigned char clampTable[512];  // min(i, 255): a value plus a threshold, saturated
  // [y & 1][x & 1][blue, green, red][v]: the channel's terms of the block's upper-left,
  // upper-right, lower-left and lower-right indices, one a byte from the lowest.
  std::uint32_t blockTerms[2][2][3][256];
  // frame[y][x] holds blue, green, red and an unused byte.
  unsigned char frame[200][320][4];
};

// In the header so that drawing code holding a CDisplayTwo can have it inlined.
inline void CDisplayTwo::PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
  unsigned char* pixel = frame[y][x];
  pixel[0] = b;
  pixel[1] = g;
  pixel[2] = r;
}
