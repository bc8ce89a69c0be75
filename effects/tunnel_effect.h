// An endless textured tube: every pixel has a fixed distance into the tube and angle around it,
// the plasma texture streams along both, and a picture rises over it from below.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display.h"
#include "effects/plasma.h"
#include "image/bmp_image.h"
#include "image/sprite.h"
#include "shell/animation.h"
#include "shell/window.h"

constexpr int kTunnelColumns = 320;
constexpr int kTunnelRows = 200;

class CTunnelEffect final : public CAnimation {
 public:
  // Builds the sprite one row below the frame, loads "contents.bmp" (left empty if it fails),
  // generates the texture from a clock seed and fills the tables.
  void Init(CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, int seconds);
  // From the whole seconds of the uptime at the start, 0.01 and one row of the rising picture a
  // frame: the texture moves by frames shown, not by time elapsed.
  void Start(CDisplay* display, const FrameClock& clock) override;
  void Draw(CDisplay* display, const FrameClock& clock) override;
  void Step() override;

  void BuildTables(CDisplay* display);
  // The ramp from black through orange and yellow to near white.
  static void PutRampPixel(CDisplay* display, int x, int y, int value);
  // Draws the tube with the texture moved by trunc(51.2 × t), then the picture at the sprite's
  // place.
  void DrawFrame(CDisplay* display, double t);

  double currentTime = 0.0;  // of the frame Draw draws next
  std::unique_ptr<CSprite> sprite;
  std::unique_ptr<CBMPImage> spriteImage;
  PlasmaTexture texture;
  // The texture moved by the frame's offset, made by DrawFrame.
  PlasmaTexture shiftedTexture;
  // Column by column: the entry of pixel (x, y) is x × 200 + y.
  std::int32_t distanceTable[kTunnelColumns * kTunnelRows];  // 0 to 255
  std::int32_t angleTable[kTunnelColumns * kTunnelRows];     // −127 to 127, not reduced
};
