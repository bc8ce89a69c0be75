// A display that logs every PutPixel in order, for tests of code that draws: what was written
// where, in which colour and how often, and whether anything fell outside the frame.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "display/display.h"

struct PixelWrite {
  int x;
  int y;
  unsigned char r;
  unsigned char g;
  unsigned char b;
};

class WriteLogDisplay final : public CDisplay {
 public:
  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) override {
    writes.push_back(PixelWrite{x, y, r, g, b});
  }
  void Update(HWND /*window*/) override {}

  // The distinct positions written.
  std::set<std::pair<int, int>> Positions() const {
    std::set<std::pair<int, int>> positions;
    for (const PixelWrite& p : writes) {
      positions.insert({p.x, p.y});
    }
    return positions;
  }

  bool AllInsideFrame() const {
    for (const PixelWrite& p : writes) {
      if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) {
        return false;
      }
    }
    return true;
  }

  // The colour of the last write at (x, y); false when nothing was written there.
  bool LastAt(int x, int y, PixelWrite& out) const {
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
      if (it->x == x && it->y == y) {
        out = *it;
        return true;
      }
    }
    return false;
  }

  std::vector<PixelWrite> writes;
};
