#include "tools/make_assets/light.h"

#include <cmath>

namespace assets {

Picture MakeLight() {
  constexpr double kRadius = 124;
  Picture picture(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double d = std::hypot(x - 127.0, y - 127.0) / kRadius;
      if (d >= 1.0) {
        continue;
      }
      // Close to a cone, so a slope shifts the brightness about as much anywhere in the spot;
      // rounded at the centre, and meeting 0 with a flat tangent at the rim.
      const double cone = 1.0 - std::sqrt(d * d + 0.0025) + 0.05;
      const double level = std::pow(cone, 1.15) * SmoothStep(1.0, 0.8, d);
      picture.at(x, y) = {ToByte(255.0 * level), ToByte(255.0 * level), ToByte(255.0 * level)};
    }
  }
  return picture;
}

}  // namespace assets
