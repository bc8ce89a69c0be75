/*
 * Checks the triangle and span fills pixel by pixel, mostly through a display that logs each
 * write. A table pairs each draw call with the set of positions it must cover, and the log has to
 * match that set with no pixel written twice and one colour throughout. A further test pins the
 * order of writes inside a span. The last test sends the same random triangles to CDisplayTwo and
 * to the logging display, replays the log into a blank picture and compares that picture with the
 * frame CDisplayTwo holds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "display/display_two.h"
#include "effects/torus/triangle.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/support/write_log_display.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Rows first to last, each filled from left(y) to right(y) inclusive.
PixelSet Rows(int first, int last, const std::function<std::pair<int, int>(int)>& span) {
  PixelSet pixels;
  for (int y = first; y <= last; ++y) {
    const auto [left, right] = span(y);
    // A span whose left end lies beyond its right adds nothing.
    for (int x = left; x <= right; ++x) {
      pixels.insert({x, y});
    }
  }
  return pixels;
}

// The clipped triangle as the same triangle moved 10 right and 10 down on a frame large enough to
// hold it whole, moved back and cut to the 320 × 200 frame: clipping must not shift the edges.
PixelSet WholeTriangleCut() {
  // The moved corners reach x = 410 and y = 260, so a frame of 1000 by 1000 leaves nothing to
  // clip. The colour has no bearing here, since only positions are kept.
  WriteLogDisplay large;
  large.width = 1000;
  large.height = 1000;
  FillTriangle(&large, 0, 0, 410, 110, 0, 260, 1, 2, 3);
  PixelSet pixels;
  for (const auto& [x, y] : large.Positions()) {
    const int cx = x - 10;
    const int cy = y - 10;
    if (cx >= 0 && cx < 320 && cy >= 0 && cy < 200) {
      pixels.insert({cx, cy});
    }
  }
  return pixels;
}

// The expected set comes from a function, so it is built only when its case runs. The count is a
// literal: the first case has rows of 1, 3, ... 19 pixels, which makes 100.
struct FillCase {
  const char* name;
  std::function<void(CDisplay*)> draw;
  std::function<PixelSet()> expected;
  std::size_t count;  // the size of the expected set, as a cross-check on the table itself
};

class TriangleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
  }
};

TEST_F(TriangleTest, FillsExactlyThePixelsOfEachCase) {
  const FillCase cases[] = {
      {"flat bottom edge left out",
       [](CDisplay* d) { FillTriangle(d, 10, 0, 0, 10, 20, 10, 9, 8, 7); },
       [] { return Rows(0, 9, [](int y) {
              return std::pair{10 - y, 10 + y};
            }); }, 100},
      {"flat top edge drawn", [](CDisplay* d) { FillTriangle(d, 0, 0, 10, 0, 0, 10, 9, 8, 7); },
       [] { return Rows(0, 10, [](int y) {
              // The lowest point here is a single corner, and its row 10 is drawn with one pixel,
              // unlike a flat bottom edge: 11 + 10 + ... + 1 = 66.
              return std::pair{0, 10 - y};
            }); }, 66},
      {"right angle at the bottom",
       [](CDisplay* d) { FillTriangle(d, 0, 0, 0, 10, 10, 10, 9, 8, 7); },
       [] { return Rows(0, 9, [](int y) {
              return std::pair{0, y};
            }); }, 55},
      {"corners in any order and winding",
       [](CDisplay* d) { FillTriangle(d, 0, 10, 10, 10, 0, 0, 9, 8, 7); },
       [] { return Rows(0, 9, [](int y) {
              return std::pair{0, y};
            }); }, 55},
      {"edges truncated toward zero",
       [](CDisplay* d) { FillTriangle(d, 10, 0, 13, 4, 7, 4, 9, 8, 7); },
       [] {
         // The right edge gains 3/4 a row and the left edge loses 3/4. On row 1 they stand at
         // 10.75 and 9.25, giving 10 and 9; on row 3 at 12.25 and 7.75, giving 12 and 7. The
         // coordinate is truncated, not the offset: cutting -0.75 to 0 would put the left end of
         // row 1 at 10.
         const std::pair<int, int> spans[] = {{10, 10}, {9, 10}, {8, 11}, {7, 12}};
         return Rows(0, 3, [&](int y) { return spans[y]; });
       },
       13},
      {"clipped on all four sides",
       [](CDisplay* d) { FillTriangle(d, -10, -10, 400, 100, -10, 250, 9, 8, 7); },
       WholeTriangleCut, 45691},
      {"all corners on one row", [](CDisplay* d) { FillTriangle(d, 0, 5, 10, 5, 20, 5, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"all corners equal", [](CDisplay* d) { FillTriangle(d, 5, 5, 5, 5, 5, 5, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"wholly below the frame",
       [](CDisplay* d) { FillTriangle(d, 0, 200, 10, 230, 20, 210, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"wholly above the frame",
       [](CDisplay* d) { FillTriangle(d, 0, -30, 10, -1, 20, -10, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"span reversed across the frame", [](CDisplay* d) { FillSpan(d, 350, -20, 7, 9, 8, 7); },
       [] { return Rows(7, 7, [](int) {
              // The ends 350 and -20 are put in order first, then cut to columns 0 to 319.
              return std::pair{0, 319};
            }); }, 320},
      {"span right of the frame", [](CDisplay* d) { FillSpan(d, 330, 400, 7, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"span left of the frame", [](CDisplay* d) { FillSpan(d, -5, -1, 7, 9, 8, 7); },
       [] { return PixelSet{}; }, 0},
      {"span of one pixel", [](CDisplay* d) { FillSpan(d, 4, 4, 199, 9, 8, 7); },
       [] {
         return PixelSet{{4, 199}};
       },
       1},
      {"span cut on the left", [](CDisplay* d) { FillSpan(d, 3, -5, 0, 9, 8, 7); },
       [] { return Rows(0, 0, [](int) {
              return std::pair{0, 3};
            }); }, 4},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log for each case, so writes from the one before cannot count.
    WriteLogDisplay display;
    c.draw(&display);
    const PixelSet expected = c.expected();
    EXPECT_EQ(expected.size(), c.count);
    EXPECT_EQ(display.Positions(), expected);
    EXPECT_TRUE(display.AllInsideFrame());
    // Every pixel once, in the colour given.
    EXPECT_EQ(display.writes.size(), expected.size());
    for (const PixelWrite& p : display.writes) {
      // A fatal check: the first wrong colour ends the whole test, later cases included.
      ASSERT_TRUE(p.r == 9 && p.g == 8 && p.b == 7);
    }
  }
}

TEST_F(TriangleTest, SpanRunsLeftToRight) {
  WriteLogDisplay display;
  // The ends are given as 6, then 2, yet the writes must come as 2, 3, 4, 5, 6.
  FillSpan(&display, 6, 2, 3, 0, 0, 0);
  ASSERT_EQ(display.writes.size(), 5U);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(display.writes[i].x, 2 + i);
  }
}

// The program's own display fills spans by its own stores; each pixel must end as the plain
// PutPixel fill leaves it, for triangles of every size, partly or wholly off the frame too.
TEST_F(TriangleTest, ProgramDisplayEndsAsThePlainFill) {
  auto tuned = std::make_unique<CDisplayTwo>();
  WriteLogDisplay plain;
  // The fixed seed repeats the same triangles on each run, so a failure can be reproduced.
  std::mt19937 random(77);
  std::uniform_int_distribution<int> xs(-200, 520);
  std::uniform_int_distribution<int> ys(-150, 350);
  std::uniform_int_distribution<int> near(-6, 6);
  // Pixels that no triangle covers are compared too, so the frame must start as zero like the
  // expected picture.
  std::memset(tuned->frame, 0, sizeof tuned->frame);
  for (int i = 0; i < 400; ++i) {
    // Every other one small, so that spans of one to a few pixels come up.
    const int x1 = xs(random);
    const int y1 = ys(random);
    const bool small = i % 2 == 0;
    const int x2 = small ? x1 + near(random) : xs(random);
    const int y2 = small ? y1 + near(random) : ys(random);
    const int x3 = small ? x1 + near(random) : xs(random);
    const int y3 = small ? y1 + near(random) : ys(random);
    const auto r = static_cast<unsigned char>(random());
    const auto g = static_cast<unsigned char>(random());
    const auto b = static_cast<unsigned char>(random());
    FillTriangle(tuned.get(), x1, y1, x2, y2, x3, y3, r, g, b);
    FillTriangle(&plain, x1, y1, x2, y2, x3, y3, r, g, b);
  }
  std::array<std::array<std::array<unsigned char, 3>, kFrameWidth>, kFrameHeight> expected{};
  // Replayed in the order written, so where triangles overlap the later one wins, as it does in
  // the frame.
  for (const PixelWrite& p : plain.writes) {
    // Comes before the indexing, so a position off the frame ends the test instead of reaching
    // outside the array.
    ASSERT_TRUE(p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < 200);
    expected[static_cast<std::size_t>(p.y)][static_cast<std::size_t>(p.x)] = {p.b, p.g, p.r};
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const unsigned char* got = tuned->frame[y][x];
      const auto& want = expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
          << "pixel (" << x << ", " << y << "): bgr " << int{got[0]} << "," << int{got[1]} << ","
          << int{got[2]} << " where the plain fill gives " << int{want[0]} << "," << int{want[1]}
          << "," << int{want[2]};
    }
  }
}

}  // namespace
