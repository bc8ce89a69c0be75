#include "effects/wave_effect.h"

#include <cmath>

#include "app/run_protocol.h"

namespace {

// Degrees to radians with pi taken as 3.1415.
double Radians(double degrees) {
  return degrees * 3.1415 / 180.0;
}

}  // namespace

void CWaveEffect::Init(CDisplay* /*display*/) {
  maskImage = std::make_unique<CBMPImage>();
  maskImage->Load("games.bmp");
}

std::array<int, 4> CWaveEffect::Corners(double t, double f, int frameHeight) {
  std::array<int, 4> h{};
  const int centre = frameHeight / 2;
  for (int k = 0; k < 4; ++k) {
    // The centre row is added before the truncation.
    h[k] = static_cast<int>(80.0 * std::sin(Radians(t + 90.0 * k + f)) + centre);
  }
  return h;
}

void CWaveEffect::DrawFrame(CDisplay* display, std::uint32_t t) {
  display->Clear(0, 0, 0);
  const double time = t;
  // The phase drift per column swings between −0.7 and +0.7 degrees.
  const double step = 0.7 * std::sin(Radians(time));
  double f = 0.0;
  for (int x = 0; x < display->width; ++x) {
    const std::array<int, 4> h = Corners(time, f, display->height);
    for (int k = 0; k < 4; ++k) {
      const int from = h[k];
      const int to = h[(k + 1) % 4];
      // A face whose corners run upwards is turned away from the viewer.
      if (from >= to) {
        continue;
      }
      // At most 2 × 114, so the value fits its channel.
      const auto value = static_cast<unsigned char>(2 * (to - from));
      switch (k) {
        case 0:
          DrawSpan(display, x, from, to, value, 0, 0);
          break;
        case 1:
          DrawSpan(display, x, from, to, 0, value, 0);
          break;
        case 2:
          DrawSpan(display, x, from, to, 0, 0, value);
          break;
        default:
          DrawSpan(display, x, from, to, value, 0, value);
          break;
      }
    }
    f += step;
  }
}

void CWaveEffect::DrawSpan(CDisplay* display, int x, int y0, int y1, unsigned char red,
                           unsigned char green, unsigned char blue) {
  if (y0 >= y1) {
    return;
  }
  const CBMPImage* mask = maskImage.get();
  // An empty stencil, or one without this column, lets no colour through.
  if (mask == nullptr || mask->rows == nullptr || x < 0 || x >= mask->width) {
    return;
  }
  // An error accumulator spreads the span's length over all of the stencil's rows.
  const int length = y1 - y0;
  const int n = mask->height;
  int acc = 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    acc += length;
    const unsigned char stencil = mask->rows[i][3 * x + 2];
    while (acc >= n) {
      if (stencil == 0) {
        display->PutPixel(x, y0 + k, red, green, blue);
      }
      ++k;
      acc -= n;
    }
  }
}

bool CWaveEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunFrames(window, display, seconds, [&] { DrawFrame(display, GetTickCount() / 19); });
}
