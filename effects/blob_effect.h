// Five glowing points on Lissajous paths; every pixel is coloured from the sum of their
// inverse-square fields.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "shell/animation.h"
#include "shell/window.h"

// One pair a point: the multiples of the time that drive its x and its y.
// NOLINTNEXTLINE(readability-identifier-naming): the table keeps the name it is known by
extern const signed char blobFrequencies[5][2];

struct BlobPoint {
  int x;
  int y;
};

struct BlobColour {
  unsigned char r;
  unsigned char g;
  unsigned char b;
};

class CBlobEffect final : public CAnimation {
 public:
  void Init(CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, int seconds);
  // Frame by frame, the animation step is the tick count / 19.
  void Start(CDisplay* display, const FrameClock& clock) override;
  void Draw(CDisplay* display, const FrameClock& clock) override;
  void Step() override;

  // Where point p stands at animation step t (the tick count / 19), in a frame of the given size.
  BlobPoint Point(int p, std::uint32_t t, int frameWidth, int frameHeight) const;
  // Draws one frame at animation step t.
  void DrawFrame(CDisplay* display, std::uint32_t t) const;

  // Sines of whole degrees × 16384, four entries a degree.
  std::int32_t sineTable[1440];
};

// The colour of a field sum: dark blue far from every point, green towards them, with a ring
// where the blue channel wraps.
inline BlobColour FieldColour(int sum) {
  int v = 255 - sum;
  if (v < 4) {
    v = 4;
  }
  return BlobColour{20, static_cast<unsigned char>(255 - v), static_cast<unsigned char>(44 - v)};
}
