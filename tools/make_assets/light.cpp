#include "tools/make_assets/light.h"

#include <cmath>

namespace assets {

Picture MakeLight() {
  constexpr double kRadius = 127;
  Picture picture(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double d = std::hypot(x - 127.0, y - 127.0) / kRadius;
      if (d >= 1.0) {
        continue;
      }
      // The square root of a cone: full across most of the spot, so the scene is not dark away
      // from the light, yet still sloped at the centre, so the relief shows there too; rounded
      // at the centre, and meeting 0 with a flat tangent at the rim.
      const double cone = 1.0 - std::sqrt(d * d + 0.0025) + 0.05;
      const double level = std::pow(cone, 0.5) * SmoothStep(1.0, 0.9, d);
      picture.at(x, y) = {ToByte(255.0 * level), ToByte(255.0 * level), ToByte(255.0 * level)};
    }
  }
  return picture;
}

}  // namespace assets
