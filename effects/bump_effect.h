// A spot of light circling over a relief picture: the height gradient at each pixel and its
// offset from the light select a brightness in the light image, which scales the colour image.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display.h"
#include "image/bmp_image.h"
#include "shell/animation.h"
#include "shell/window.h"

struct BumpLight {
  int x;
  int y;
};

class CBumpEffect final : public CAnimation {
 public:
  // Loads "bump.bmp", "light.bmp" and "map.bmp"; an image that fails to load stays empty.
  void Init(CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, int seconds);
  // The frame cleared once, then frame by frame the light follows the tick count / 19.
  void Start(CDisplay* display, const FrameClock& clock) override;
  void Draw(CDisplay* display, const FrameClock& clock) override;
  void Step() override;

  // Where the light stands at an angle in whole degrees, in a frame of the given size.
  static BumpLight LightPosition(int degrees, int frameWidth, int frameHeight);
  // Draws every pixel but the outermost border at animation step t (the tick count / 19).
  // A missing or too small image reads as 0 where it has no pixel: no relief, no light, black.
  void DrawFrame(CDisplay* display, std::uint32_t t);

  int angle = 0;
  std::unique_ptr<CBMPImage> bumpImage;   // height in the red byte
  std::unique_ptr<CBMPImage> lightImage;  // brightness in the red byte, 256 × 256 read
  std::unique_ptr<CBMPImage> mapImage;    // the colour revealed by the light
};

// A colour byte scaled by a light brightness: black for L below 3, at most 252.
constexpr unsigned char LitChannel(int value, int light) {
  const int a = (light * 100) / 256;
  return static_cast<unsigned char>(value * a / 100);
}
