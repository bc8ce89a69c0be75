// A square bar turning about a horizontal axis, one cross-section per column with a phase that
// drifts across the frame; its faces show their colour through a picture stencil.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/display.h"
#include "image/bmp_image.h"
#include "shell/animation.h"
#include "shell/window.h"

class CWaveEffect final : public CAnimation {
 public:
  // Loads "games.bmp"; if it fails the stencil stays empty and every frame is black.
  void Init(CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, int seconds);
  // Frame by frame, the animation step is the tick count / 19.
  void Start(CDisplay* display, const FrameClock& clock) override;
  void Draw(CDisplay* display, const FrameClock& clock) override;
  void Step() override;

  // The screen rows of the square's four corners in a column whose phase is t + f degrees.
  static std::array<int, 4> Corners(double t, double f, int frameHeight);
  // Clears the frame and draws every column at animation step t (the tick count / 19).
  void DrawFrame(CDisplay* display, std::uint32_t t);
  // Draws rows y0 to y1 − 1 of column x, sampling every row of the stencil evenly; the colour
  // shows where the stencil's red byte is 0. Columns the stencil does not have stay unpainted.
  void DrawSpan(CDisplay* display, int x, int y0, int y1, unsigned char red, unsigned char green,
                unsigned char blue);

  std::unique_ptr<CBMPImage> maskImage;
};
