/*
 * Checks the wave effect, a turning square drawn column by column through a stencil whose red
 * bytes decide which pixels show. The fixture's tests take its parts on a recording display: the
 * corner heights, the spans that map stencil rows to pixels, and frames with solid, closed, narrow
 * or missing stencils. The last test compares DrawFrame on two kinds of display with
 * PlainWaveFrame, which works out the same frame step by step.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/wave_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/support/empty_directory.h"
#include "tests/support/frame_oracle.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_picture.h"

namespace {

class WaveEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    display = std::make_unique<RecordingDisplay>();
  }

  // Every row of column x below, as (first row, last row, colour) runs of equal colour.
  struct Run {
    int first;
    int last;
    unsigned char r, g, b;
    bool operator==(const Run&) const = default;
  };
  // A row joins the run above it while the colour stays the same, so the runs cover the whole
  // column without a gap.
  std::vector<Run> Column(int x) const {
    std::vector<Run> runs;
    for (int y = 0; y < kFrameHeight; ++y) {
      const RecordedPixel& p = display->At(x, y);
      if (!runs.empty() && runs.back().last == y - 1 &&
          p.Is(runs.back().r, runs.back().g, runs.back().b)) {
        runs.back().last = y;
      } else {
        runs.push_back(Run{y, y, p.r, p.g, p.b});
      }
    }
    return runs;
  }

  CWaveEffect effect;
  std::unique_ptr<RecordingDisplay> display;
};

// The heights are 80 sin(angle) + 100, cut to whole rows. The plain loop below takes 3.1415 for
// pi, which leaves the sine at 90 degrees just under 1, so the largest height is 179 and not 180.
TEST_F(WaveEffectTest, CornersOfTheSquareAtTheQuarterTurns) {
  EXPECT_EQ(CWaveEffect::Corners(0, 0, 200), (std::array<int, 4>{100, 179, 100, 20}));
  EXPECT_EQ(CWaveEffect::Corners(45, 0, 200), (std::array<int, 4>{156, 156, 43, 43}));
}

TEST_F(WaveEffectTest, SolidStencilShowsTheFacingFacesOfColumnZero) {
  TestPicture stencil(320, 100);  // red 0 everywhere: every face solid
  effect.maskImage = stencil.Image();
  {
    SCOPED_TRACE("t = 0: faces 0 and 3 face the viewer");
    // Corner heights 100, 179, 100, 20 make face 0 cover rows 100 to 178 and face 3 rows 20 to 99,
    // the end row left out. The brightness is twice the length: 2 * 79 = 158 and 2 * 80 = 160.
    // Faces 1 and 2 run upwards and are not drawn.
    effect.DrawFrame(display.get(), 0);
    EXPECT_EQ(
        Column(0),
        (std::vector<Run>{
            {0, 19, 0, 0, 0}, {20, 99, 160, 0, 160}, {100, 178, 158, 0, 0}, {179, 199, 0, 0, 0}}));
    // With no drift every column shows the same cross-section.
    EXPECT_EQ(Column(319), Column(0));
  }
  {
    SCOPED_TRACE("t = 45: faces 0 and 2 are edge-on, face 3 alone");
    // Corners 156, 156, 43, 43 leave face 3 with 113 rows, hence 226. Only column 0 is compared,
    // because the drift is no longer zero and turns the other columns.
    effect.DrawFrame(display.get(), 45);
    EXPECT_EQ(Column(0),
              (std::vector<Run>{{0, 42, 0, 0, 0}, {43, 155, 226, 0, 226}, {156, 199, 0, 0, 0}}));
  }
}

TEST_F(WaveEffectTest, FrameClearsEveryPixelBeforeTheFaces) {
  TestPicture stencil(320, 100);
  effect.maskImage = stencil.Image();
  display->Clear(50, 50, 50);
  // The write counts start again after the grey fill, so only DrawFrame can raise them. Every face
  // colour has a zero channel, so grey could only be left over from the fill.
  display->ForgetWrites();
  effect.DrawFrame(display.get(), 1000);
  EXPECT_EQ(display->outOfRange, 0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      ASSERT_GE(display->At(x, y).writes, 1) << x << ", " << y;
      ASSERT_FALSE(display->At(x, y).Is(50, 50, 50)) << x << ", " << y;
    }
  }
}

// Pixel y0 + k of a span of L pixels over N = 100 stencil rows samples row ceil((k + 1) N / L) − 1.
TEST_F(WaveEffectTest, SpanSamplesTheStencilRowsEvenly) {
  struct Case {
    int length;
    int (*row)(int k);
  };
  const Case cases[] = {
      {1, [](int) { return 99; }},
      {50, [](int k) { return 2 * k + 1; }},
      {100, [](int k) { return k; }},
      {200, [](int k) { return k / 2; }},
  };
  TestPicture stencil(320, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Which stencil row each span pixel shows: only row i lets the colour through.
    std::vector<int> sampled(static_cast<std::size_t>(c.length), -1);
    // Each pass opens one stencil row and closes the rest, so a pixel written in pass i must have
    // sampled row i. A pixel that no pass writes keeps -1 and fails below.
    for (int i = 0; i < 100; ++i) {
      stencil.Fill(255, 0, 0);
      stencil.Set(7, i, 0, 0, 0);
      effect.maskImage = stencil.Image();
      display->ForgetWrites();
      effect.DrawSpan(display.get(), 7, 0, c.length, 1, 2, 3);
      for (int k = 0; k < c.length; ++k) {
        if (display->At(7, k).writes != 0) {
          ASSERT_EQ(sampled[k], -1) << "pixel " << k << " drawn twice";
          sampled[k] = i;
        }
      }
      if (c.length < 200) {
        ASSERT_EQ(display->At(7, c.length).writes, 0);
      }
    }
    for (int k = 0; k < c.length; ++k) {
      ASSERT_EQ(sampled[k], c.row(k)) << "pixel " << k;
    }
  }
}

// The same rule for stencil heights that do not divide the span, or that the span does not divide.
TEST_F(WaveEffectTest, SpanSamplesStencilsOfAnyHeight) {
  for (int n : {1, 7, 37, 199}) {
    TestPicture stencil(320, n);
    for (int length : {1, 2, 6, 7, 8, 36, 38, 73, 150, 200}) {
      SCOPED_TRACE(testing::Message() << n << " rows, span " << length);
      std::vector<int> sampled(static_cast<std::size_t>(length), -1);
      for (int i = 0; i < n; ++i) {
        stencil.Fill(255, 0, 0);
        stencil.Set(3, i, 0, 0, 0);
        effect.maskImage = stencil.Image();
        display->ForgetWrites();
        effect.DrawSpan(display.get(), 3, 0, length, 1, 2, 3);
        for (int k = 0; k < length; ++k) {
          if (display->At(3, k).writes != 0) {
            sampled[static_cast<std::size_t>(k)] = i;
          }
        }
      }
      for (int k = 0; k < length; ++k) {
        // The ceiling in whole numbers. For 7 rows over 2 pixels, (7 + 1) / 2 - 1 = 3 and (14 + 1)
        // / 2 - 1 = 6: the last pixel always shows the last row.
        const int expected = ((k + 1) * n + length - 1) / length - 1;
        ASSERT_EQ(sampled[static_cast<std::size_t>(k)], expected) << "pixel " << k;
      }
    }
  }
}

TEST_F(WaveEffectTest, StencilThatLetsNothingThroughLeavesTheFrameBlack) {
  TestPicture closed(320, 100);
  closed.Fill(1, 0, 0);
  struct Case {
    const char* what;
    std::unique_ptr<CBMPImage> image;
  };
  Case cases[] = {{"empty", std::make_unique<CBMPImage>()}, {"red never 0", closed.Image()}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    effect.maskImage = std::move(c.image);
    display->ForgetWrites();
    // This span shares the write count with the frame after it, so any pixel it drew would bring
    // that count to 2.
    effect.DrawSpan(display.get(), 0, 10, 60, 255, 255, 255);
    effect.DrawFrame(display.get(), 300);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        ASSERT_TRUE(display->At(x, y).Is(0, 0, 0)) << x << ", " << y;
        ASSERT_EQ(display->At(x, y).writes, 1) << x << ", " << y;  // the clear alone
      }
    }
  }
}

TEST_F(WaveEffectTest, NarrowStencilPaintsOnlyTheColumnsItHas) {
  TestPicture narrow(100, 40);  // 300 bytes a row: no padding to hide a read past the end
  effect.maskImage = narrow.Image();
  effect.DrawFrame(display.get(), 0);
  // At t = 0 there is no drift and each column has the same faces, so black from column 100 on
  // comes from the stencil's width alone.
  EXPECT_TRUE(display->At(99, 150).Is(158, 0, 0));
  for (int x = 100; x < 320; ++x) {
    for (int y = 0; y < kFrameHeight; ++y) {
      ASSERT_TRUE(display->At(x, y).Is(0, 0, 0)) << x << ", " << y;
    }
  }
}

TEST_F(WaveEffectTest, MissingStencilFileGivesBlackFrames) {
  EmptyDirectory here;
  effect.Init(display.get());
  ASSERT_EQ(effect.maskImage->height, 0);
  effect.DrawFrame(display.get(), 0);
  EXPECT_TRUE(display->At(0, 150).Is(0, 0, 0));
  EXPECT_TRUE(display->At(0, 50).Is(0, 0, 0));
}

}  // namespace

namespace {

// The bar as the plain loop draws it: four corners per column from the sine, each facing face
// stepped through the stencil's rows with an error accumulator.
FrameOracle PlainWaveFrame(const CBMPImage& stencil, std::uint32_t tick19) {
  FrameOracle oracle;  // cleared to black
  const double t = tick19;
  // The drift, in degrees, turns each column a little further than the one before: not at all at t
  // = 0, about 0.7 a column at t = 90, which adds up to some 223 by column 319.
  const double step = 0.7 * std::sin(t * 3.1415 / 180.0);
  double f = 0;
  const int n = stencil.height;
  for (int x = 0; x < kFrameWidth; ++x) {
    std::array<int, 5> h{};
    for (int k = 0; k < 4; ++k) {
      h[k] =
          static_cast<int>(80.0 * std::sin((t + 90.0 * k + f) * 3.1415 / 180.0) + kFrameHeight / 2);
    }
    h[4] = h[0];
    for (int k = 0; k < 4; ++k) {
      // Only a face whose end lies below its start is drawn; an edge-on face, of length 0, is
      // skipped as well.
      if (h[k] >= h[k + 1]) {
        continue;
      }
      const int length = h[k + 1] - h[k];
      // A face spans at most 80 * sqrt(2), or 114 rows after truncation, so twice its length still
      // fits a byte.
      const auto value = static_cast<unsigned char>(2 * length);
      const std::array<std::array<unsigned char, 3>, 4> colours = {
          {{value, 0, 0}, {0, value, 0}, {0, 0, value}, {value, 0, value}}};
      const auto& colour = colours[static_cast<std::size_t>(k)];
      int acc = 0;
      int row = 0;
      for (int i = 0; i < n; ++i) {
        // Spreads the face's pixels over the n stencil rows without dividing. With 48 rows and 80
        // pixels, acc reaches 80, 112 and 96 in the first three rows, which give 1, 2 and 2 pixels
        // and leave 0; all 48 rows give exactly 80.
        acc += length;
        while (acc >= n) {
          if (x < stencil.width && stencil.rows[i][3 * x + 2] == 0) {
            oracle.PutPixel(x, h[k] + row, colour[0], colour[1], colour[2]);
          }
          // Advances for closed stencil pixels too, so that the open ones after them keep their
          // place.
          ++row;
          acc -= n;
        }
      }
    }
    f += step;
  }
  return oracle;
}

// Random stencils of several heights (shorter, as tall as and taller than the faces, and one
// narrower than the frame), at steps all round the drift's swing.
TEST(WaveOracleTest, TunedPathsDrawWhatThePlainLoopDraws) {
  platform::Reset();
  headless::Reset();
  std::mt19937 random(20261222);
  struct Shape {
    int width;
    int height;
  };
  for (const Shape shape : {Shape{kFrameWidth, 48}, Shape{kFrameWidth, 1}, Shape{kFrameWidth, 7},
                            Shape{kFrameWidth, 114}, Shape{kFrameWidth, 250}, Shape{200, 48}}) {
    TestPicture stencil(shape.width, shape.height);
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        stencil.Set(x, y, random() % 2 == 0 ? 0 : static_cast<unsigned char>(1 + random() % 255), 0,
                    0);
      }
    }
    CWaveEffect effect;
    effect.maskImage = stencil.Image();
    // At 200 and 271 the drift runs the other way, and the last value, 226050910, tries the sine
    // at a very large angle.
    for (const std::uint32_t t : {0U, 45U, 90U, 200U, 271U, 359U, 1234567U, 0xFFFFFFFFU / 19}) {
      const FrameOracle oracle = PlainWaveFrame(*effect.maskImage, t);
      auto tuned = std::make_unique<CDisplayTwo>();
      auto recording = std::make_unique<RecordingDisplay>();
      effect.DrawFrame(tuned.get(), t);
      effect.DrawFrame(recording.get(), t);
      const std::string context = "stencil " + std::to_string(shape.width) + "x" +
                                  std::to_string(shape.height) + " t " + std::to_string(t);
      ASSERT_TRUE(SameFrame(oracle, *tuned, context));
      ASSERT_TRUE(SameFrame(oracle, *recording, context));
    }
  }
}

}  // namespace
