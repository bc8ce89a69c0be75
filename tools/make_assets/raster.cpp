/*
 * Coordinates, channel values and blend fractions beyond their range are pulled to the nearest
 * limit, so callers need not check them first.
 */
#include "tools/make_assets/raster.h"

#include <algorithm>
#include <cmath>

namespace assets {

float Field::Clamped(int x, int y) const {
  return at(std::clamp(x, 0, width() - 1), std::clamp(y, 0, height() - 1));
}

std::uint8_t ToByte(double value) {
  // Halves round away from zero: 127.5 gives 128.
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

Rgb MakeRgb(double r, double g, double b) {
  return {ToByte(r), ToByte(g), ToByte(b)};
}

Rgb Mix(Rgb a, Rgb b, double t) {
  t = Clamp01(t);
  return MakeRgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

double Clamp01(double t) {
  return std::clamp(t, 0.0, 1.0);
}

double SmoothStep(double edge0, double edge1, double x) {
  // The edges must differ, since their difference is the divisor.
  const double t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace assets
