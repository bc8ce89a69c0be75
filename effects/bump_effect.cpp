#include "effects/bump_effect.h"

#include <cmath>

#include "app/run_protocol.h"

namespace {

constexpr int kLightSize = 256;

bool Covers(const CBMPImage* image, int columns, int rows) {
  return image != nullptr && image->rows != nullptr && image->width >= columns &&
         image->height >= rows;
}

// A byte of pixel (x, y), or 0 where the image has no such pixel.
unsigned char ByteAt(const CBMPImage* image, int x, int y, int channel) {
  if (image == nullptr || image->rows == nullptr || x < 0 || y < 0 || x >= image->width ||
      y >= image->height) {
    return 0;
  }
  return image->rows[y][3 * x + channel];
}

constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

// The inner loop, once with every read straight from the row tables (all images large enough)
// and once with each read checked against its image.
template <bool kChecked>
void DrawLit(CDisplay* display, const CBMPImage* bump, const CBMPImage* light, const CBMPImage* map,
             BumpLight position) {
  const auto read = [](const CBMPImage* image, int x, int y, int channel) -> int {
    if constexpr (kChecked) {
      return ByteAt(image, x, y, channel);
    } else {
      return image->rows[y][3 * x + channel];
    }
  };
  const int w = display->width;
  const int h = display->height;
  for (int x = 1; x < w - 1; ++x) {
    for (int y = 1; y < h - 1; ++y) {
      const int hr = read(bump, x + 1, y, kRed);
      const int hl = read(bump, x - 1, y, kRed);
      const int hb = read(bump, x, y + 1, kRed);
      const int ha = read(bump, x, y - 1, kRed);
      int u = (hr - hl) - (x - position.x) + 127;
      int v = (hb - ha) - (y - position.y) + 127;
      // Out of range goes to 0, not to the nearest end.
      if (u < 0 || u > 255) {
        u = 0;
      }
      if (v < 0 || v > 255) {
        v = 0;
      }
      // The horizontal term selects the light image's row, the vertical term its column.
      const int l = read(light, v, u, kRed);
      if (l == 0) {
        display->PutPixel(x, y, 0, 0, 0);
        continue;
      }
      display->PutPixel(x, y, LitChannel(read(map, x, y, kRed), l),
                        LitChannel(read(map, x, y, kGreen), l),
                        LitChannel(read(map, x, y, kBlue), l));
    }
  }
}

}  // namespace

void CBumpEffect::Init(CDisplay* /*display*/) {
  bumpImage = std::make_unique<CBMPImage>();
  bumpImage->Load("bump.bmp");
  lightImage = std::make_unique<CBMPImage>();
  lightImage->Load("light.bmp");
  mapImage = std::make_unique<CBMPImage>();
  mapImage->Load("map.bmp");
}

BumpLight CBumpEffect::LightPosition(int degrees, int frameWidth, int frameHeight) {
  // pi is taken as 3.1415; both conversions truncate toward zero.
  const double r = degrees * 3.1415 / 180.0;
  return BumpLight{static_cast<int>(std::cos(r) * 85.0) + frameWidth / 2,
                   static_cast<int>(std::sin(r) * 45.0) + frameHeight / 2};
}

void CBumpEffect::DrawFrame(CDisplay* display, std::uint32_t t) {
  angle = static_cast<int>(t % 360U);
  const BumpLight position = LightPosition(angle, display->width, display->height);
  const int w = display->width;
  const int h = display->height;
  // The relief is read one pixel beyond the drawn area, the colour only under it.
  if (Covers(bumpImage.get(), w, h) && Covers(lightImage.get(), kLightSize, kLightSize) &&
      Covers(mapImage.get(), w - 1, h - 1)) {
    DrawLit<false>(display, bumpImage.get(), lightImage.get(), mapImage.get(), position);
  } else {
    DrawLit<true>(display, bumpImage.get(), lightImage.get(), mapImage.get(), position);
  }
}

bool CBumpEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  // The border is never drawn by a frame, so it keeps the black of this one clear.
  return RunFrames(
      window, display, seconds, [&] { display->Clear(0, 0, 0); },
      [&] { DrawFrame(display, GetTickCount() / 19); });
}
