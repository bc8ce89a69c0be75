#include "image/sprite.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "display/display_dispatch.h"
#include "display/simd.h"

namespace {

#if ORDINEL_SSE2
// The keyed copy of one row into the program's display, sixteen pixels at a time: a block of key
// pixels is seen in three compares of its 48 bytes and skipped; any other block has its pixels
// spread to the frame's four bytes, and only those that are not the key replace the frame's
// colours, the frame's unused byte kept. Returns how many pixels it drew, a multiple of 16; the
// rest of the row is left to the plain loop. Each block's reads reach two bytes into the pixel
// after it, so a block is drawn only where one more pixel follows it.
class KeyedRow {
 public:
  explicit KeyedRow(SpriteKey key)
      : keyPixel_(_mm_set1_epi32(static_cast<int>(std::uint32_t{key.blue} |
                                                  std::uint32_t{key.green} << 8 |
                                                  std::uint32_t{key.red} << 16))) {
    unsigned char bytes[48];
    for (int i = 0; i < 48; i += 3) {
      bytes[i] = key.blue;
      bytes[i + 1] = key.green;
      bytes[i + 2] = key.red;
    }
    for (int i = 0; i < 3; ++i) {
      keyBytes_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    }
  }

  int Draw(const unsigned char* source, unsigned char* frame, int count) const {
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    const __m128i unusedByte = _mm_set1_epi32(static_cast<int>(0xFF000000U));
    int done = 0;
    for (; done + 17 <= count; done += 16) {
      const unsigned char* block = source + 3 * done;
      int same = 0xFFFF;
      for (int i = 0; i < 3; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        same &= _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, keyBytes_[i]));
      }
      if (same == 0xFFFF) {
        continue;
      }
      for (int quarter = 0; quarter < 4; ++quarter) {
        const unsigned char* pixels = block + 12 * quarter;
        const __m128i colours =
            _mm_and_si128(_mm_unpacklo_epi64(Pair(pixels), Pair(pixels + 6)), colourBytes);
        const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(colours, keyPixel_), unusedByte);
        auto* out = reinterpret_cast<__m128i*>(frame + 4 * (done + 4 * quarter));
        const __m128i old = _mm_loadu_si128(out);
        _mm_storeu_si128(out,
                         _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, colours)));
      }
    }
    return done;
  }

 private:
  // Two pixels' three bytes each, in the low halves of two 32-bit lanes (the fourth byte is the
  // next pixel's first); reads eight bytes.
  static __m128i Pair(const unsigned char* pixels) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
    return _mm_unpacklo_epi32(bytes, _mm_srli_epi64(bytes, 24));
  }

  __m128i keyPixel_;
  __m128i keyBytes_[3];
};
#endif

}  // namespace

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
#if ORDINEL_SSE2
  const KeyedRow keyedRow(key);
#endif
  for (int row = top; row < bottom; ++row) {
    const unsigned char* pixel =
        image->rows[row - y] + 3 * static_cast<std::ptrdiff_t>(firstColumn + left);
    int column = left;
#if ORDINEL_SSE2
    if constexpr (std::is_same_v<Display, CDisplayTwo>) {
      if (transparent) {
        const int drawn = keyedRow.Draw(pixel, display->frame[row][left], right - left);
        column += drawn;
        pixel += 3 * static_cast<std::ptrdiff_t>(drawn);
      }
    }
#endif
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
