#include <cstddef>
#include <cstring>
#include <type_traits>

#include "display/display_dispatch.h"
#include "display/simd.h"
#include "effects/torus/torus_effect.h"
#include "shell/random.h"

void CTorusEffect::GenerateNoise(unsigned char amplitude) {
  std::memset(noise, 0, sizeof noise);
  // The seed row, bytes 0 to 321: about two dots in five lit.
  for (int n = 0; n <= kNoiseRow; ++n) {
    noise[n] = Random() % 255 < 100 ? 200 : 0;
  }
  // Each new byte lies one row below n and is the mean of five bytes already final (weights
  // 1 + 1 + 1 + 4 + 4 = 11) plus a lift of up to amplitude − 1 elevenths, which drifts the values
  // upwards along the pass. The pass feeds on its own output, so it must run in rising order.
  const int row = kNoiseRow;
  for (int n = row; n <= kNoiseSize - 1 - row; ++n) {
    const int lift = Random() % amplitude;
    const int sum =
        lift + noise[n - row] + 4 * noise[n + row - 1] + noise[n - 1] + 4 * noise[n + 1] + noise[n];
    noise[n + row] = static_cast<unsigned char>(sum / 11);
  }
}

void CTorusEffect::CopyBackground(CDisplay* display) {
  const int w = display->width;
  const int h = display->height;
  // Skips the first three rows of w bytes; read in rows of w although the pass's rows are one
  // longer, so each image row sits one byte further along the pass than the one above.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      background[y * kBackgroundWidth + x] = noise[3 * w + y * w + x];
    }
  }
}

void CTorusEffect::DrawBackground(CDisplay* display) {
  WithDisplay(display, [&](auto* d) { DrawBackgroundOn(d); });
}

template <typename Display>
void CTorusEffect::DrawBackgroundOn(Display* display) {
  const int w = display->width;
  const int h = display->height;
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = background + std::ptrdiff_t{y} * kBackgroundWidth;
    int x = 0;
#if ORDINEL_SSE2
    if constexpr (std::is_same_v<Display, CDisplayTwo>) {
      // Sixteen pixels a step into the program's own frame: each value doubled (no byte
      // wraps), spread to the green byte of a pixel whose other bytes are 0.
      const __m128i zero = _mm_setzero_si128();
      unsigned char* pixels = display->frame[y][0];
      for (; x + 16 <= w; x += 16) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i doubled = _mm_add_epi8(values, values);
        const __m128i low = _mm_unpacklo_epi8(zero, doubled);
        const __m128i high = _mm_unpackhi_epi8(zero, doubled);
        auto* out = reinterpret_cast<__m128i*>(pixels + 4 * std::ptrdiff_t{x});
        _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
      }
    }
#endif
    // Green only, doubled; the stored values stay low enough that this never wraps. Two pixels a
    // step halve the loop's own instructions.
    const auto put = [&](int column) {
      display->PutPixel(column, y, 0, static_cast<unsigned char>(2 * row[column]), 0);
    };
    for (; x + 1 < w; x += 2) {
      put(x);
      put(x + 1);
    }
    if (x < w) {
      put(x);
    }
  }
}

template void CTorusEffect::DrawBackgroundOn(CDisplay*);
template void CTorusEffect::DrawBackgroundOn(CDisplayTwo*);
