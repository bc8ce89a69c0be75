// Flat-coloured triangles, drawn row by row with the edges walked in 16.16 fixed point. The frame
// does not clip, so clipping happens here: rows outside it are skipped, columns cut to it.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "display/display.h"
#include "display/display_two.h"

// Fills row y from xa to xb inclusive, in either order, cut to the frame's columns. The caller
// keeps 0 ≤ y < height.
void FillSpan(CDisplay* display, int xa, int xb, int y, unsigned char r, unsigned char g,
              unsigned char b);

// Fills the triangle with the given corners, in any order and winding. Every x must lie within
// −16384 to 16383 so that x × 65536 fits in 32 bits. The top row is drawn; a horizontal bottom
// edge is left out.
void FillTriangle(CDisplay* display, int x1, int y1, int x2, int y2, int x3, int y3,
                  unsigned char r, unsigned char g, unsigned char b);

// The same for a display of a known type, so that the program's own display has its PutPixel
// inlined; the functions above are these for CDisplay, chosen by the display's type.
template <typename Display>
void FillSpanOn(Display* display, int xa, int xb, int y, unsigned char r, unsigned char g,
                unsigned char b) {
  if (xb <= xa) {
    std::swap(xa, xb);
  }
  if (xa < 0) {
    xa = 0;
  }
  if (xb >= display->width) {
    xb = display->width - 1;
  }
  if constexpr (std::is_same_v<Display, CDisplayTwo>) {
    // Into the program's own frame one store a pixel, the unused byte set to 0.
    const std::uint32_t colour = std::uint32_t{b} | std::uint32_t{g} << 8 | std::uint32_t{r} << 16;
    // A span wholly right of the frame is cut to nothing, with xa past the row's end.
    if (xa > xb) {
      return;
    }
    unsigned char* pixel = display->frame[y][xa];
    for (int x = xa; x <= xb; ++x, pixel += 4) {
      std::memcpy(pixel, &colour, sizeof colour);
    }
  } else {
    for (int x = xa; x <= xb; ++x) {
      display->PutPixel(x, y, r, g, b);
    }
  }
}

template <typename Display>
void FillTriangleOn(Display* display, int x1, int y1, int x2, int y2, int x3, int y3,
                    unsigned char r, unsigned char g, unsigned char b) {
  // Order the corners by row into top (1), middle (2) and bottom (3); equal rows are exchanged
  // too, which decides which corner on a shared row is walked as which edge.
  if (y2 <= y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y3 <= y1) {
    std::swap(x1, x3);
    std::swap(y1, y3);
  }
  if (y3 <= y2) {
    std::swap(x2, x3);
    std::swap(y2, y3);
  }
  const int h = display->height;
  if (y1 >= h || y3 < 0) {
    return;
  }

  // Offsets from the edges' start corners in 16.16; the long edge 1–3 runs through both halves.
  int acc12 = 0;
  int acc23 = 0;
  int acc13 = 0;
  if (y1 < y2) {
    const int d12 = ((x2 - x1) * 65536) / (y2 - y1);  // x step per row along edge 1–2
    const int d13 = ((x3 - x1) * 65536) / (y3 - y1);  // and along the long edge 1–3
    for (int y = y1; y < y2; ++y) {
      if (y >= 0 && y < h) {
        // Back to whole pixels, truncating toward zero.
        FillSpanOn(display, (x1 * 65536 + acc12) / 65536, (x1 * 65536 + acc13) / 65536, y, r, g, b);
      }
      // Skipped rows advance the edges too, so clipped rows keep their true positions.
      acc12 += d12;
      acc13 += d13;
    }
  }
  if (y2 < y3) {
    const int d23 = ((x3 - x2) * 65536) / (y3 - y2);  // edge 2–3 starts exactly at corner 2
    const int d13 = ((x3 - x1) * 65536) / (y3 - y1);
    for (int y = y2; y <= y3; ++y) {
      if (y >= 0 && y < h) {
        FillSpanOn(display, (x2 * 65536 + acc23) / 65536, (x1 * 65536 + acc13) / 65536, y, r, g, b);
      }
      // The step past the last row would be unused, and for the widest triangles would overflow.
      if (y < y3) {
        acc23 += d23;
        acc13 += d13;
      }
    }
  }
}
