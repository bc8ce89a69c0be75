#include "display/display_two.h"
#include "display/simd.h"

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

#if ORDINEL_SSE2
// Eight pixels of a row at a time, each channel in 16-bit lanes. A level is min(v + t, 255) div
// 51; for every v up to 255 and t up to 48 that equals 5 (v + t + 1) / 256 rounded down (up to
// v + t = 255 since q div 51 = 5 (q + 1) div 256, beyond it since 5 × 304 < 6 × 256), which is
// the high byte of 5 v + 5 (t + 1): the thresholds carry the + 1 and the factor 5. A left pixel's
// level is that byte shifted down, a right pixel's the byte left in place, so one lane holds both
// and the two indices of a surface row are made together.
class RowConverter {
 public:
  // 5 × (threshold + 1) of the four surface pixels of a block, in the order upper-left,
  // upper-right, lower-left, lower-right, for a logical row of the given parity; lanes alternate
  // even and odd columns.
  explicit RowConverter(int yParity) {
    for (int k = 0; k < 4; ++k) {
      alignas(16) std::int16_t lanes[8];
      for (int lane = 0; lane < 8; ++lane) {
        lanes[lane] = static_cast<std::int16_t>(
            5 * (Threshold(2 * (lane & 1) + (k & 1), 2 * yParity + (k >> 1)) + 1));
      }
      limits_[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    }
    five_ = _mm_set1_epi16(5);
    six_ = _mm_set1_epi16(6);
  }

  // Converts 8 pixels (32 bytes of the frame) into 16 bytes of each surface row.
  void Convert8(const unsigned char* pixel, unsigned char* even, unsigned char* odd) const {
    const __m128i low = _mm_set1_epi16(0xff);
    // Each pixel is two 16-bit halves, green-blue and unused-red; the shuffles gather the four
    // green-blue halves of a register in its lower 64 bits and the unused-red ones above them.
    const __m128i first = Gather(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel)));
    const __m128i second = Gather(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 16)));
    const __m128i greenBlue = _mm_unpacklo_epi64(first, second);
    const __m128i blue = _mm_mullo_epi16(_mm_and_si128(greenBlue, low), five_);
    const __m128i green = _mm_mullo_epi16(_mm_srli_epi16(greenBlue, 8), five_);
    const __m128i red =
        _mm_mullo_epi16(_mm_and_si128(_mm_unpackhi_epi64(first, second), low), five_);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(even),
                     Indices(blue, green, red, limits_[0], limits_[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(odd),
                     Indices(blue, green, red, limits_[2], limits_[3]));
  }

 private:
  static __m128i Gather(__m128i pixels) {
    const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 1, 2, 0)),
                                               _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_shuffle_epi32(halves, _MM_SHUFFLE(3, 1, 2, 0));
  }

  // The left pixel's level in the low byte of each lane, the right pixel's in the high byte.
  static __m128i Levels(__m128i value, __m128i left, __m128i right) {
    return _mm_or_si128(_mm_srli_epi16(_mm_add_epi16(value, left), 8),
                        _mm_and_si128(_mm_add_epi16(value, right), _mm_set1_epi16(-256)));
  }

  // 36 b + 6 g + r, as 6 (6 b + g) + r, for both pixels of a lane: an index is at most 215, so
  // the low byte never carries into the high one.
  __m128i Indices(__m128i blue, __m128i green, __m128i red, __m128i left, __m128i right) const {
    const __m128i blueGreen =
        _mm_add_epi16(_mm_mullo_epi16(Levels(blue, left, right), six_), Levels(green, left, right));
    return _mm_add_epi16(_mm_mullo_epi16(blueGreen, six_), Levels(red, left, right));
  }

  __m128i limits_[4];
  // Kept as data: a multiply by a known 5 or 6 would be compiled into several shifts and adds.
  __m128i five_;
  __m128i six_;
};
#endif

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
#if ORDINEL_SSE2
  static const RowConverter converters[2] = {RowConverter(0), RowConverter(1)};
#endif
  for (int y = 0; y < h; ++y) {
    const std::uint32_t(&evenColumn)[3][256] = blockTerms[y & 1][0];
    const std::uint32_t(&oddColumn)[3][256] = blockTerms[y & 1][1];
    const unsigned char* pixel = frame[y][0];
    unsigned char* even = evenRows[y];
    unsigned char* odd = oddRows[y];
    int x = 0;
#if ORDINEL_SSE2
    // A copy of its own, which no store to the surface can touch, keeps it in registers.
    const RowConverter converter = converters[y & 1];
    for (; x + 8 <= w; x += 8) {
      converter.Convert8(pixel, even, odd);
      pixel += 32;
      even += 16;
      odd += 16;
    }
#endif
    // Two pixels a step, so that each uses its column parity's tables without a test.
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
