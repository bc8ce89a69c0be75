#include "image/sprite.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/display_dispatch.h"

void CSprite::Draw(CDisplay* display, const CBMPImage* image, bool transparent, SpriteKey key) {
  WithDisplay(display, [&](auto* d) { DrawOn(d, image, transparent, key); });
}

template <typename Display>
void CSprite::DrawOn(Display* display, const CBMPImage* image, bool transparent, SpriteKey key) {
  width = image->width;
  height = image->height;
  // A frame outside the strip draws nothing.
  if (frameCount < 1 || frame < 0 || frame >= frameCount) {
    return;
  }
  const int frameWidth = width / frameCount;
  // The far edges in 64 bits: a position far off the frame must not overflow into it.
  const std::int64_t frameRight = std::int64_t{x} + frameWidth;
  const std::int64_t frameBottom = std::int64_t{y} + height;
  if (visible == 0 || frameRight <= 0 || frameBottom <= 0 || x >= display->width ||
      y >= display->height) {
    return;
  }
  const int left = std::max(x, 0);
  const int right = static_cast<int>(std::min<std::int64_t>(frameRight, display->width));
  const int top = std::max(y, 0);
  const int bottom = static_cast<int>(std::min<std::int64_t>(frameBottom, display->height));
  // Destination pixel (X, Y) shows image pixel (frame × frameWidth + X − x, Y − y).
  const int firstColumn = frame * frameWidth - x;
  // A pixel is compared with the key as one number, bytes in the pixel's order; without
  // transparency the key is a value no pixel has.
  const std::uint32_t keyColour =
      transparent
          ? std::uint32_t{key.blue} | std::uint32_t{key.green} << 8 | std::uint32_t{key.red} << 16
          : 0xFFFFFFFFU;
  // Four key pixels in a row, as the twelve bytes they take: skipped in one step.
  unsigned char keyRun[12];
  for (int k = 0; k < 12; k += 3) {
    keyRun[k] = key.blue;
    keyRun[k + 1] = key.green;
    keyRun[k + 2] = key.red;
  }
  std::uint64_t keyRunStart;
  std::uint32_t keyRunEnd;
  std::memcpy(&keyRunStart, keyRun, 8);
  std::memcpy(&keyRunEnd, keyRun + 8, 4);
  for (int row = top; row < bottom; ++row) {
    const unsigned char* pixel =
        image->rows[row - y] + 3 * static_cast<std::ptrdiff_t>(firstColumn + left);
    int column = left;
    while (column < right) {
      if (transparent && column + 4 <= right) {
        std::uint64_t start;
        std::uint32_t end;
        std::memcpy(&start, pixel, 8);
        std::memcpy(&end, pixel + 8, 4);
        if (start == keyRunStart && end == keyRunEnd) {
          column += 4;
          pixel += 12;
          continue;
        }
      }
      static_assert(std::endian::native == std::endian::little,
                    "blue and green are read as one little-endian 16-bit value");
      std::uint16_t blueGreen;
      std::memcpy(&blueGreen, pixel, 2);
      const std::uint32_t colour = blueGreen | std::uint32_t{pixel[2]} << 16;
      if (colour != keyColour) {
        display->PutPixel(column, row, pixel[2], pixel[1], pixel[0]);
      }
      ++column;
      pixel += 3;
    }
  }
}

template void CSprite::DrawOn(CDisplay*, const CBMPImage*, bool, SpriteKey);
template void CSprite::DrawOn(CDisplayTwo*, const CBMPImage*, bool, SpriteKey);
