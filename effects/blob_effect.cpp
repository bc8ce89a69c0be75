#include "effects/blob_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "display/display_dispatch.h"
#include "display/simd.h"
#include "effects/pi.h"
#include "shell/run_protocol.h"

const signed char blobFrequencies[5][2] = {{2, 4}, {6, 3}, {7, 5}, {3, 2}, {4, 2}};

namespace {

constexpr int kTableSize = 1440;
constexpr int kFieldStrength = 100000;

// A field sum of 251 or more already gives the brightest colour, so each point's share can be
// cut to 251 without changing any colour: a cut share alone makes both sums at least 251.
constexpr int kShareCap = 251;

// Point shares kFieldStrength / max(s, 1), cut to kShareCap, by squared distance s. The last
// entry, 0, stands for every larger s.
using ShareTable = std::array<unsigned char, kFieldStrength + 2>;

// GCC builds it while compiling; a compiler that does not builds it on first use.
const ShareTable& Shares() {
  static const ShareTable shares = [] {
    ShareTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      const int s = std::max(static_cast<int>(i), 1);
      table[i] = static_cast<unsigned char>(std::min(kFieldStrength / s, kShareCap));
    }
    return table;
  }();
  return shares;
}

}  // namespace

void CBlobEffect::Init(CDisplay* /*display*/) {
  for (int i = 0; i < kTableSize; ++i) {
    // Four entries share each whole degree.
    const int degrees = (i * 360) / kTableSize;
    sineTable[i] = static_cast<std::int32_t>(16384.0 * std::sin(Radians(degrees)));
  }
}

BlobPoint CBlobEffect::Point(int p, std::uint32_t t, int frameWidth, int frameHeight) const {
  // a × t stays below 2^31 for every t, since t < 2^32 / 19 and no multiplier exceeds 7.
  const auto a = static_cast<std::uint32_t>(int{blobFrequencies[p][0]});
  const auto b = static_cast<std::uint32_t>(int{blobFrequencies[p][1]});
  // Integer division truncates toward zero, as the scaling of the sines needs.
  const int x = sineTable[(a * t) % kTableSize] * 120 / 16384 + frameWidth / 2;
  const int y = sineTable[(b * t) % kTableSize] * 55 / 16384 + frameHeight / 2;
  return BlobPoint{x, y};
}

namespace {

// The field drawn column by column. A point's squared distance is split into its column's dx² and
// its row's dy², the latter worked out once a frame.
template <typename Display>
void DrawField(Display* display, const BlobPoint (&points)[5]) {
  const int w = display->width;
  const int h = display->height;
  const ShareTable& shares = Shares();
  std::vector<int> rowSquares(5 * static_cast<std::size_t>(h));  // [y][point]
  for (int y = 0; y < h; ++y) {
    for (int p = 0; p < 5; ++p) {
      const int dy = points[p].y - y;
      rowSquares[5 * static_cast<std::size_t>(y) + static_cast<std::size_t>(p)] = dy * dy;
    }
  }
  for (int x = 0; x < w; ++x) {
    int columnSquares[5];
    for (int p = 0; p < 5; ++p) {
      const int dx = points[p].x - x;
      columnSquares[p] = dx * dx;
    }
    const int* dySquared = rowSquares.data();
    for (int y = 0; y < h; ++y, dySquared += 5) {
      int sum = 0;
      for (int p = 0; p < 5; ++p) {
        const int squared = std::min(columnSquares[p] + dySquared[p], kFieldStrength + 1);
        sum += shares[static_cast<std::size_t>(squared)];
      }
      const BlobColour colour = FieldColour(sum);
      display->PutPixel(x, y, colour.r, colour.g, colour.b);
    }
  }
}

#if ORDINEL_SSE2
// The program's own display, four pixels of a row at a time. Each share is worked out by float
// division: squared distances stay below 2^24, so they and 100000 are exact in a float, and a
// quotient below 252 that is not whole lies at least 1/100000 of itself from the next whole
// number, far more than a float's rounding, so truncating the rounded quotient gives the integer
// quotient. A distance past 100000 gives a quotient below 1, a share of 0, as the table does.
void DrawField(CDisplayTwo* display, const BlobPoint (&points)[5]) {
  const int w = display->width;
  const int h = display->height;
  std::vector<float> columnSquares(5 * static_cast<std::size_t>(w));  // [point][x]
  for (int p = 0; p < 5; ++p) {
    for (int x = 0; x < w; ++x) {
      const int dx = points[p].x - x;
      columnSquares[static_cast<std::size_t>(p * w + x)] = static_cast<float>(dx * dx);
    }
  }
  const __m128 strength = _mm_set1_ps(static_cast<float>(kFieldStrength));
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 cap = _mm_set1_ps(static_cast<float>(kShareCap));
  const __m128i full = _mm_set1_epi32(255);
  const __m128i floor = _mm_set1_epi32(4);
  const __m128i red = _mm_set1_epi32(20 << 16);
  const __m128i blueBase = _mm_set1_epi32(44);
  const __m128i low = _mm_set1_epi32(0xff);
  for (int y = 0; y < h; ++y) {
    __m128 rowSquares[5];
    for (int p = 0; p < 5; ++p) {
      const int dy = points[p].y - y;
      rowSquares[p] = _mm_set1_ps(static_cast<float>(dy * dy));
    }
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128i sum = _mm_setzero_si128();
      for (int p = 0; p < 5; ++p) {
        const __m128 squared = _mm_add_ps(
            _mm_loadu_ps(&columnSquares[static_cast<std::size_t>(p * w + x)]), rowSquares[p]);
        const __m128 share = _mm_min_ps(_mm_div_ps(strength, _mm_max_ps(squared, one)), cap);
        sum = _mm_add_epi32(sum, _mm_cvttps_epi32(share));
      }
      // FieldColour, four at a time: v = max(255 − sum, 4), green 255 − v, blue (44 − v) mod 256.
      __m128i v = _mm_sub_epi32(full, sum);
      const __m128i under = _mm_cmplt_epi32(v, floor);
      v = _mm_or_si128(_mm_andnot_si128(under, v), _mm_and_si128(under, floor));
      const __m128i green = _mm_slli_epi32(_mm_sub_epi32(full, v), 8);
      const __m128i blue = _mm_and_si128(_mm_sub_epi32(blueBase, v), low);
      const __m128i pixels = _mm_or_si128(_mm_or_si128(blue, green), red);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(display->frame[y][x]), pixels);
    }
    for (; x < w; ++x) {
      int sum = 0;
      for (const BlobPoint& point : points) {
        const int dx = point.x - x;
        const int dy = point.y - y;
        sum += Shares()[static_cast<std::size_t>(std::min(dx * dx + dy * dy, kFieldStrength + 1))];
      }
      const BlobColour colour = FieldColour(sum);
      display->PutPixel(x, y, colour.r, colour.g, colour.b);
    }
  }
}
#endif

}  // namespace

void CBlobEffect::DrawFrame(CDisplay* display, std::uint32_t t) const {
  BlobPoint points[5];
  for (int p = 0; p < 5; ++p) {
    points[p] = Point(p, t, display->width, display->height);
  }
  WithDisplay(display, [&](auto* d) { DrawField(d, points); });
}

void CBlobEffect::Start(CDisplay* /*display*/, const FrameClock& /*clock*/) {}

void CBlobEffect::Draw(CDisplay* display, const FrameClock& clock) {
  DrawFrame(display, clock.Now() / 19);
}

void CBlobEffect::Step() {}

bool CBlobEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunAnimation(window, display, seconds, this);
}
