#include "effects/blob_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "shell/run_protocol.h"
#include "display/display_dispatch.h"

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
    // Four entries share each whole degree; pi is taken as 3.1415.
    const int degrees = (i * 360) / kTableSize;
    sineTable[i] = static_cast<std::int32_t>(16384.0 * std::sin(degrees * 3.1415 / 180.0));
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

}  // namespace

void CBlobEffect::DrawFrame(CDisplay* display, std::uint32_t t) const {
  BlobPoint points[5];
  for (int p = 0; p < 5; ++p) {
    points[p] = Point(p, t, display->width, display->height);
  }
  WithDisplay(display, [&](auto* d) { DrawField(d, points); });
}

bool CBlobEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunFrames(window, display, seconds, [&] { DrawFrame(display, GetTickCount() / 19); });
}
