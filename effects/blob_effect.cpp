#include "effects/blob_effect.h"

#include <cmath>

#include "app/run_protocol.h"

const signed char blobFrequencies[5][2] = {{2, 4}, {6, 3}, {7, 5}, {3, 2}, {4, 2}};

namespace {

constexpr int kTableSize = 1440;
constexpr int kFieldStrength = 100000;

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

void CBlobEffect::DrawFrame(CDisplay* display, std::uint32_t t) const {
  const int w = display->width;
  const int h = display->height;
  BlobPoint points[5];
  for (int p = 0; p < 5; ++p) {
    points[p] = Point(p, t, w, h);
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      int sum = 0;
      for (const BlobPoint& point : points) {
        const int dx = point.x - x;
        const int dy = point.y - y;
        int squared = dx * dx + dy * dy;
        if (squared < 1) {
          squared = 1;
        }
        sum += kFieldStrength / squared;
      }
      const BlobColour colour = FieldColour(sum);
      display->PutPixel(x, y, colour.r, colour.g, colour.b);
    }
  }
}

bool CBlobEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunFrames(window, display, seconds, [&] { DrawFrame(display, GetTickCount() / 19); });
}
