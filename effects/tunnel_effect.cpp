#include "effects/tunnel_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>

#include "app/random.h"
#include "app/run_protocol.h"

namespace {

// The tables cover the fixed logical frame; a larger display draws only that much.
int Columns(const CDisplay* display) {
  return std::min(display->width, kTunnelColumns);
}

int Rows(const CDisplay* display) {
  return std::min(display->height, kTunnelRows);
}

}  // namespace

void CTunnelEffect::Init(CDisplay* display) {
  sprite = std::make_unique<CSprite>();
  sprite->y = 200;
  spriteImage = std::make_unique<CBMPImage>();
  spriteImage->Load("contents.bmp");
  std::memset(texture, 0, sizeof texture);
  // Seeded from the calendar, so every run shows a different texture.
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  Subdivide(texture, 0, 0, 256, 256);
  BuildTables(display);
}

void CTunnelEffect::BuildTables(CDisplay* display) {
  const int w = Columns(display);
  const int h = Rows(display);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      // The centre lies between pixels, so r is never 0.
      const double dx = x - (display->width - 1) * 0.5;
      const double dy = y - (display->height - 1) * 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      const int entry = x * kTunnelRows + y;
      distanceTable[entry] = static_cast<std::int32_t>(8192.0 / r) % 256;
      // Full-precision pi here: the angle spans −127 to 127 around the centre.
      angleTable[entry] = static_cast<std::int32_t>(std::atan2(dy, dx) * 128.0 / std::numbers::pi);
    }
  }
}

void CTunnelEffect::PutRampPixel(CDisplay* display, int x, int y, int value) {
  if (value < 64) {
    display->PutPixel(x, y, static_cast<unsigned char>(4 * value),
                      static_cast<unsigned char>(2 * value), 0);
  } else if (value < 128) {
    display->PutPixel(x, y, 255, static_cast<unsigned char>(value + 128),
                      static_cast<unsigned char>(value / 2));
  } else if (value < 192) {
    display->PutPixel(x, y, 255, 255, static_cast<unsigned char>(value));
  } else {
    display->PutPixel(x, y, 255, 255, static_cast<unsigned char>(value / 4 + 191));
  }
}

void CTunnelEffect::DrawFrame(CDisplay* display, double t) {
  // One offset moves the texture along the tube and around it.
  const auto offset = static_cast<std::int32_t>(51.2 * t);
  const int w = Columns(display);
  const int h = Rows(display);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const int entry = x * kTunnelRows + y;
      // A negative angle sum, possible in the first seconds of uptime, reads by its size.
      const int u = std::abs(angleTable[entry] + offset) % 256;
      const int v = (distanceTable[entry] + offset) % 256;
      PutRampPixel(display, x, y, GetTexel(texture, v, u));
    }
  }
  sprite->Draw(display, spriteImage.get(), true, SpriteKey{255, 255, 255});
}

bool CTunnelEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  // Whole seconds of uptime; this reading comes just before the start time of the loop.
  // NOLINTNEXTLINE(bugprone-integer-division): the division is meant to drop the milliseconds
  auto t = static_cast<double>(GetTickCount() / 1000U);
  return RunFrames(window, display, seconds, [&] {
    DrawFrame(display, t);
    // The texture moves by frames shown, not by time elapsed.
    t += 0.01;
    --sprite->y;
  });
}
