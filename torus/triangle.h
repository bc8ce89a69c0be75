// Flat-coloured triangles, drawn row by row with the edges walked in 16.16 fixed point. The frame
// does not clip, so clipping happens here: rows outside it are skipped, columns cut to it.
#pragma once

#include "display/display.h"

// Fills row y from xa to xb inclusive, in either order, cut to the frame's columns. The caller
// keeps 0 ≤ y < height.
void FillSpan(CDisplay* display, int xa, int xb, int y, unsigned char r, unsigned char g,
              unsigned char b);

// Fills the triangle with the given corners, in any order and winding. Every x must lie within
// −16384 to 16383 so that x × 65536 fits in 32 bits. The top row is drawn; a horizontal bottom
// edge is left out.
void FillTriangle(CDisplay* display, int x1, int y1, int x2, int y2, int x3, int y3,
                  unsigned char r, unsigned char g, unsigned char b);
