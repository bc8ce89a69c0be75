#include "image/sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

void CSprite::Draw(CDisplay* display, const CBMPImage* image, bool transparent, SpriteKey key) {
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
  for (int row = top; row < bottom; ++row) {
    const unsigned char* source = image->rows[row - y];
    for (int column = left; column < right; ++column) {
      const unsigned char* pixel = source + 3 * static_cast<std::ptrdiff_t>(firstColumn + column);
      const unsigned char blue = pixel[0];
      const unsigned char green = pixel[1];
      const unsigned char red = pixel[2];
      if (transparent && blue == key.blue && green == key.green && red == key.red) {
        continue;
      }
      display->PutPixel(column, row, red, green, blue);
    }
  }
}
