// One frame of a horizontal strip of equally wide frames, placed on the logical frame with
// clipping and an optional transparent colour. The image is passed in at each drawing.
#pragma once

#include "display/display.h"
#include "image/bmp_image.h"

// A colour in the pixel's own byte order.
struct SpriteKey {
  unsigned char blue;
  unsigned char green;
  unsigned char red;
};

class CSprite {
 public:
  void Draw(CDisplay* display, const CBMPImage* image, bool transparent, SpriteKey key);
  // The same for a display of a known type (sprite.cpp has CDisplay and CDisplayTwo).
  template <typename Display>
  void DrawOn(Display* display, const CBMPImage* image, bool transparent, SpriteKey key);

  int width = 0;   // of the whole image last drawn
  int height = 0;  // of the image last drawn
  unsigned char visible = 1;
  int x = 0;
  int y = 0;
  int frame = 0;
  int frameCount = 1;
};
