#include "effects/tunnel_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>

#include "display/display_dispatch.h"
#include "shell/random.h"
#include "shell/run_protocol.h"

namespace {

// The tables cover the fixed logical frame; a larger display draws only that much.
int Columns(const CDisplay* display) {
  return std::min(display->width, kTunnelColumns);
}

int Rows(const CDisplay* display) {
  return std::min(display->height, kTunnelRows);
}

// The rising picture starts one row below the frame.
constexpr int kSpriteStartRow = 200;

}  // namespace

void CTunnelEffect::Init(CDisplay* display) {
  sprite = std::make_unique<CSprite>();
  sprite->y = kSpriteStartRow;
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

namespace {

// Four bytes in the frame's order, so that an entry is one load and its bytes go straight out.
struct alignas(4) RampColour {
  unsigned char b;
  unsigned char g;
  unsigned char r;
  unsigned char unused;
};

// The ramp from black through orange and yellow to near white.
constexpr RampColour Ramp(int value) {
  if (value < 64) {
    return RampColour{.b = 0,
                      .g = static_cast<unsigned char>(2 * value),
                      .r = static_cast<unsigned char>(4 * value),
                      .unused = 0};
  }
  if (value < 128) {
    return RampColour{.b = static_cast<unsigned char>(value / 2),
                      .g = static_cast<unsigned char>(value + 128),
                      .r = 255,
                      .unused = 0};
  }
  if (value < 192) {
    return RampColour{.b = static_cast<unsigned char>(value), .g = 255, .r = 255, .unused = 0};
  }
  return RampColour{
      .b = static_cast<unsigned char>(value / 4 + 191), .g = 255, .r = 255, .unused = 0};
}

constexpr auto kRamp = [] {
  std::array<RampColour, 256> ramp{};
  for (int value = 0; value < 256; ++value) {
    ramp[static_cast<std::size_t>(value)] = Ramp(value);
  }
  return ramp;
}();

// The tube, column by column as the tables are stored. The texel of a pixel is
// texture[(distance + offset) mod 256][|angle + offset| mod 256]: the index reductions keep only
// the low 8 bits, which is the same as reducing the sum first.
template <typename Display>
void DrawTube(Display* display, const PlasmaTexture& texture, const std::int32_t* distanceTable,
              const std::int32_t* angleTable, std::int32_t offset, int w, int h) {
  for (int x = 0; x < w; ++x) {
    const std::int32_t* distance = distanceTable + std::ptrdiff_t{x} * kTunnelRows;
    const std::int32_t* angle = angleTable + std::ptrdiff_t{x} * kTunnelRows;
    for (int y = 0; y < h; ++y) {
      const int u = std::abs(angle[y] + offset);
      const int v = distance[y] + offset;
      const RampColour c = kRamp[GetTexel(texture, v, u)];
      display->PutPixel(x, y, c.r, c.g, c.b);
    }
  }
}

// The same where no angle sum is negative (offset at least 127), so the absolute value does
// nothing: shifted holds the texture moved by the offset along both axes, and a pixel reads
// shifted[distance][angle mod 256].
template <typename Display>
void DrawShiftedTube(Display* display, const PlasmaTexture& shifted,
                     const std::int32_t* distanceTable, const std::int32_t* angleTable, int w,
                     int h) {
  for (int x = 0; x < w; ++x) {
    const std::int32_t* distance = distanceTable + std::ptrdiff_t{x} * kTunnelRows;
    const std::int32_t* angle = angleTable + std::ptrdiff_t{x} * kTunnelRows;
    const auto put = [&](int y) {
      const RampColour c = kRamp[GetTexel(shifted, distance[y], angle[y])];
      display->PutPixel(x, y, c.r, c.g, c.b);
    };
    // Two rows a step halve the loop's own instructions.
    int y = 0;
    for (; y + 1 < h; y += 2) {
      put(y);
      put(y + 1);
    }
    if (y < h) {
      put(y);
    }
  }
}

// shifted[i][j] = texture[(i + offset) mod 256][(j + offset) mod 256]: each row is a row of the
// texture turned left by the offset.
void ShiftTexture(const PlasmaTexture& texture, PlasmaTexture& shifted, std::int32_t offset) {
  const auto turn = static_cast<std::size_t>(offset & 255);
  for (int i = 0; i < 256; ++i) {
    const unsigned char* source = &texture[static_cast<std::size_t>((i + offset) & 255) * 256];
    unsigned char* row = &shifted[static_cast<std::size_t>(i) * 256];
    std::memcpy(row, source + turn, 256 - turn);
    std::memcpy(row + (256 - turn), source, turn);
  }
}

}  // namespace

void CTunnelEffect::PutRampPixel(CDisplay* display, int x, int y, int value) {
  const RampColour c = Ramp(value);
  display->PutPixel(x, y, c.r, c.g, c.b);
}

void CTunnelEffect::DrawFrame(CDisplay* display, double t) {
  // One offset moves the texture along the tube and around it.
  const auto offset = static_cast<std::int32_t>(51.2 * t);
  const int w = Columns(display);
  const int h = Rows(display);
  // The angles reach down to -127.
  const bool shift = offset >= 127;
  if (shift) {
    ShiftTexture(texture, shiftedTexture, offset);
  }
  WithDisplay(display, [&](auto* d) {
    if (shift) {
      DrawShiftedTube(d, shiftedTexture, distanceTable, angleTable, w, h);
    } else {
      DrawTube(d, texture, distanceTable, angleTable, offset, w, h);
    }
    sprite->DrawOn(d, spriteImage.get(), true, SpriteKey{255, 255, 255});
  });
}

void CTunnelEffect::Start(CDisplay* /*display*/, const FrameClock& clock) {
  // Whole seconds of uptime; this reading comes just before the start time of the loop.
  // NOLINTNEXTLINE(bugprone-integer-division): the division is meant to drop the milliseconds
  currentTime = static_cast<double>(clock.Now() / 1000U);
  sprite->y = kSpriteStartRow;
}

void CTunnelEffect::Draw(CDisplay* display, const FrameClock& /*clock*/) {
  DrawFrame(display, currentTime);
}

void CTunnelEffect::Step() {
  currentTime += 0.01;
  --sprite->y;
}

bool CTunnelEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunAnimation(window, display, seconds, this);
}
