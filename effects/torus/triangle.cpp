/*
 * Resolves the display's type once per call and passes the arguments on unchanged, so a triangle's
 * spans go straight to FillSpanOn without another dispatch.
 */
#include "effects/torus/triangle.h"

#include "display/display_dispatch.h"

void FillSpan(CDisplay* display, int xa, int xb, int y, unsigned char r, unsigned char g,
              unsigned char b) {
  WithDisplay(display, [&](auto* d) { FillSpanOn(d, xa, xb, y, r, g, b); });
}

void FillTriangle(CDisplay* display, int x1, int y1, int x2, int y2, int x3, int y3,
                  unsigned char r, unsigned char g, unsigned char b) {
  WithDisplay(display, [&](auto* d) { FillTriangleOn(d, x1, y1, x2, y2, x3, y3, r, g, b); });
}
