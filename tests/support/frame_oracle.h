// A frame drawn by a plain loop in a test, to hold the tuned drawing paths to: the program's own
// display takes one, a recording display the generic one, and both must give every pixel the
// oracle's colour. A failure names the first pixel that differs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "display/display.h"
#include "display/display_two.h"
#include "tests/support/recording_display.h"

struct FrameOracle {
  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    rgb[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = {r, g, b};
  }

  std::array<std::array<std::array<unsigned char, 3>, kFrameWidth>, kFrameHeight> rgb{};
};

template <typename Colour>
::testing::AssertionResult SameFrame(const FrameOracle& oracle, const std::string& context,
                                     Colour colour) {
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto want = oracle.rgb[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      const std::array<unsigned char, 3> got = colour(x, y);
      if (got != want) {
        return ::testing::AssertionFailure()
               << context << " pixel (" << x << ", " << y << "): rgb " << int{got[0]} << ","
               << int{got[1]} << "," << int{got[2]} << " where the plain loop gives "
               << int{want[0]} << "," << int{want[1]} << "," << int{want[2]};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameFrame(const FrameOracle& oracle, const CDisplayTwo& display,
                                            const std::string& context) {
  return SameFrame(oracle, context + " (program display)", [&](int x, int y) {
    const unsigned char* p = display.frame[y][x];
    return std::array<unsigned char, 3>{p[2], p[1], p[0]};
  });
}

inline ::testing::AssertionResult SameFrame(const FrameOracle& oracle,
                                            const RecordingDisplay& display,
                                            const std::string& context) {
  return SameFrame(oracle, context + " (recording display)", [&](int x, int y) {
    const RecordedPixel& p = display.At(x, y);
    return std::array<unsigned char, 3>{p.r, p.g, p.b};
  });
}
