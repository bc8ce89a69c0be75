// A display that keeps every pixel written and how often, and presents nothing, so that a test
// sees exactly what one frame wrote and the clock is read only by the code under test.
#pragma once

#include <vector>

#include "display/display.h"

struct RecordedPixel {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  int writes = 0;

  bool Is(unsigned char red, unsigned char green, unsigned char blue) const {
    return r == red && g == green && b == blue;
  }
};

class RecordingDisplay final : public CDisplay {
 public:
  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) override {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      ++outOfRange;
      return;
    }
    RecordedPixel& pixel = pixels[y][x];
    pixel.r = r;
    pixel.g = g;
    pixel.b = b;
    ++pixel.writes;
  }

  void Update(HWND /*window*/) override {
    presented.emplace_back(&pixels[0][0], &pixels[0][0] + kFrameWidth * kFrameHeight);
  }

  // Forgets the write counts, keeping the colours.
  void ForgetWrites() {
    for (auto& row : pixels) {
      for (RecordedPixel& pixel : row) {
        pixel.writes = 0;
      }
    }
  }

  const RecordedPixel& At(int x, int y) const { return pixels[y][x]; }

  RecordedPixel pixels[kFrameHeight][kFrameWidth];
  int outOfRange = 0;
  // The whole frame at every Update, top row first.
  std::vector<std::vector<RecordedPixel>> presented;
};
