#include "effects/wave_effect.h"

#include <cmath>

#include "display/display_dispatch.h"
#include "effects/pi.h"
#include "shell/run_protocol.h"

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

namespace {

// Rows y0 to y1 − 1 of column x. The stencil's n rows are spread over the span's L pixels by an
// error accumulator that adds L a row and takes away n a pixel; pixel k then shows the row
// during which the accumulator first reaches (k + 1) × n, row floor(((k + 1) × n − 1) / L).
// That row is stepped here pixel by pixel, as a quotient and remainder of L.
template <typename Display>
void DrawSpanOn(Display* display, const CBMPImage* mask, int x, int y0, int y1, unsigned char red,
                unsigned char green, unsigned char blue) {
  if (y0 >= y1) {
    return;
  }
  // An empty stencil, or one without this column, lets no colour through.
  if (mask == nullptr || mask->rows == nullptr || x < 0 || x >= mask->width) {
    return;
  }
  const int length = y1 - y0;
  const int n = mask->height;
  const unsigned char* const* rows = mask->rows.get();
  const int column = 3 * x + 2;
  int row = (n - 1) / length;
  int remainder = (n - 1) % length;
  const int rowStep = n / length;
  const int remainderStep = n % length;
  for (int y = y0; y < y1; ++y) {
    if (rows[row][column] == 0) {
      display->PutPixel(x, y, red, green, blue);
    }
    row += rowStep;
    remainder += remainderStep;
    if (remainder >= length) {
      ++row;
      remainder -= length;
    }
  }
}

template <typename Display>
void DrawColumns(Display* display, const CBMPImage* mask, std::uint32_t t) {
  display->Clear(0, 0, 0);
  const double time = t;
  // The phase drift per column swings between −0.7 and +0.7 degrees.
  const double step = 0.7 * std::sin(Radians(time));
  double f = 0.0;
  for (int x = 0; x < display->width; ++x) {
    const std::array<int, 4> h = CWaveEffect::Corners(time, f, display->height);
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
          DrawSpanOn(display, mask, x, from, to, value, 0, 0);
          break;
        case 1:
          DrawSpanOn(display, mask, x, from, to, 0, value, 0);
          break;
        case 2:
          DrawSpanOn(display, mask, x, from, to, 0, 0, value);
          break;
        default:
          DrawSpanOn(display, mask, x, from, to, value, 0, value);
          break;
      }
    }
    f += step;
  }
}

}  // namespace

void CWaveEffect::DrawFrame(CDisplay* display, std::uint32_t t) {
  WithDisplay(display, [&](auto* d) { DrawColumns(d, maskImage.get(), t); });
}

void CWaveEffect::DrawSpan(CDisplay* display, int x, int y0, int y1, unsigned char red,
                           unsigned char green, unsigned char blue) {
  WithDisplay(display,
              [&](auto* d) { DrawSpanOn(d, maskImage.get(), x, y0, y1, red, green, blue); });
}

void CWaveEffect::Start(CDisplay* /*display*/, const FrameClock& /*clock*/) {}

void CWaveEffect::Draw(CDisplay* display, const FrameClock& clock) {
  DrawFrame(display, clock.Now() / 19);
}

void CWaveEffect::Step() {}

bool CWaveEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunAnimation(window, display, seconds, this);
}
