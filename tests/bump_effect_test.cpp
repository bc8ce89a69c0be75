#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/display_two.h"
#include "effects/bump_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/window.h"
#include "tests/support/empty_directory.h"
#include "tests/support/frame_oracle.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_picture.h"

namespace {

class BumpEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    display = std::make_unique<RecordingDisplay>();
  }

  // Flat relief, a light image that is dark but for one pixel, and one colour everywhere.
  void UseFlatScene(int litRow, int litColumn, unsigned char light = 255) {
    relief.Fill(77, 0, 0);
    lightPicture.Set(litColumn, litRow, light, 0, 0);
    map.Fill(200, 100, 255);
    effect.bumpImage = relief.Image();
    effect.lightImage = lightPicture.Image();
    effect.mapImage = map.Image();
  }

  // The inner pixels that are not black, as (x, y) pairs.
  std::vector<std::pair<int, int>> LitPixels() const {
    std::vector<std::pair<int, int>> lit;
    for (int y = 1; y < 199; ++y) {
      for (int x = 1; x < 319; ++x) {
        if (!display->At(x, y).Is(0, 0, 0)) {
          lit.emplace_back(x, y);
        }
      }
    }
    return lit;
  }

  TestPicture relief{320, 200};
  TestPicture lightPicture{256, 256};
  TestPicture map{320, 200};
  CBumpEffect effect;
  std::unique_ptr<RecordingDisplay> display;
};

TEST_F(BumpEffectTest, LightCirclesTheCentreOnAnEllipse) {
  struct Case {
    int angle;
    int x;
    int y;
  };
  for (const Case& c : {Case{0, 245, 100}, Case{45, 220, 131}, Case{90, 160, 144},
                        Case{180, 76, 100}, Case{270, 160, 56}}) {
    const BumpLight light = CBumpEffect::LightPosition(c.angle, 320, 200);
    EXPECT_EQ(light.x, c.x) << "angle " << c.angle;
    EXPECT_EQ(light.y, c.y) << "angle " << c.angle;
  }
  for (int angle = 0; angle < 360; ++angle) {
    const BumpLight light = CBumpEffect::LightPosition(angle, 320, 200);
    ASSERT_GE(light.x, 76);
    ASSERT_LE(light.x, 245);
    ASSERT_GE(light.y, 56);
    ASSERT_LE(light.y, 144);
  }
}

// Over flat relief the light image is read at row 127 − (x − lx), column 127 − (y − ly); an index
// out of 0 to 255 reads row or column 0.
TEST_F(BumpEffectTest, FlatReliefReadsTheLightImageAroundItsCentre) {
  struct Case {
    const char* what;
    std::uint32_t t;
    int litRow;
    int litColumn;
    int left, top, right, bottom;  // the lit pixels, right and bottom included
  };
  const Case cases[] = {
      {"centre under the light", 0, 127, 127, 245, 100, 245, 100},
      {"row 137 ten to the left", 90, 137, 127, 150, 144, 150, 144},
      {"column 137 ten above", 90, 127, 137, 160, 134, 160, 134},
      {"angle from t mod 360", 360 + 90, 127, 127, 160, 144, 160, 144},
      {"row 0 far left of the light", 0, 0, 127, 1, 100, 116, 100},
      {"row 0 far right of the light", 180, 0, 127, 203, 100, 318, 100},
      {"column 0 far below the light", 270, 127, 0, 160, 183, 160, 198},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lightPicture.Fill(0, 0, 0);
    UseFlatScene(c.litRow, c.litColumn);
    effect.DrawFrame(display.get(), c.t);
    std::vector<std::pair<int, int>> expected;
    for (int y = c.top; y <= c.bottom; ++y) {
      for (int x = c.left; x <= c.right; ++x) {
        expected.emplace_back(x, y);
      }
    }
    EXPECT_EQ(LitPixels(), expected);
    EXPECT_TRUE(display->At(c.left, c.top).Is(198, 99, 252));
  }
}

TEST_F(BumpEffectTest, HeightGradientMovesTheSpot) {
  // Heights rise by 2 a column and 2 a row, so the gradient terms are 4 and 4 (with steps back
  // to 0 every 64 columns and 50 rows, far from the spot).
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      relief.Set(x, y, static_cast<unsigned char>(2 * (x % 64) + 2 * (y % 50)), 0, 0);
    }
  }
  lightPicture.Set(127, 127, 255, 0, 0);
  map.Fill(255, 255, 255);
  effect.bumpImage = relief.Image();
  effect.lightImage = lightPicture.Image();
  effect.mapImage = map.Image();
  effect.DrawFrame(display.get(), 0);
  EXPECT_EQ(LitPixels(), (std::vector<std::pair<int, int>>{{249, 104}}));
}

TEST_F(BumpEffectTest, LightBrightnessScalesTheColour) {
  struct Case {
    unsigned char light;
    unsigned char r, g, b;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{2, 0, 0, 0}, Case{3, 2, 1, 0},
                        Case{128, 127, 50, 1}, Case{255, 252, 99, 2}}) {
    relief.Fill(0, 0, 0);
    lightPicture.Fill(c.light, 0, 0);
    map.Fill(255, 100, 3);
    effect.bumpImage = relief.Image();
    effect.lightImage = lightPicture.Image();
    effect.mapImage = map.Image();
    effect.DrawFrame(display.get(), 0);
    EXPECT_TRUE(display->At(1, 1).Is(c.r, c.g, c.b)) << "light " << int{c.light};
    EXPECT_TRUE(display->At(318, 198).Is(c.r, c.g, c.b)) << "light " << int{c.light};
  }
}

TEST_F(BumpEffectTest, FrameDrawsEveryInnerPixelOnceAndNeverTheBorder) {
  relief.Fill(255, 255, 255);
  lightPicture.Fill(255, 255, 255);
  map.Fill(255, 255, 255);
  effect.bumpImage = relief.Image();
  effect.lightImage = lightPicture.Image();
  effect.mapImage = map.Image();
  effect.DrawFrame(display.get(), 123);
  EXPECT_EQ(display->outOfRange, 0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const bool border = x == 0 || y == 0 || x == 319 || y == 199;
      ASSERT_EQ(display->At(x, y).writes, border ? 0 : 1) << x << ", " << y;
    }
  }
}

// Pixels an image does not have read as 0: no relief, no light, black colour.
TEST_F(BumpEffectTest, MissingOrSmallImagesReadAsZeroWhereTheyHaveNoPixel) {
  {
    SCOPED_TRACE("no relief: the light shows as over flat relief");
    lightPicture.Set(127, 127, 255, 0, 0);
    map.Fill(255, 255, 255);
    effect.bumpImage = std::make_unique<CBMPImage>();
    effect.lightImage = lightPicture.Image();
    effect.mapImage = map.Image();
    effect.DrawFrame(display.get(), 0);
    EXPECT_EQ(LitPixels(), (std::vector<std::pair<int, int>>{{245, 100}}));
  }
  {
    SCOPED_TRACE("small colour image: black where it ends");
    TestPicture smallMap(100, 60);
    smallMap.Fill(255, 255, 255);
    lightPicture.Fill(255, 0, 0);
    relief.Fill(0, 0, 0);
    effect.bumpImage = relief.Image();
    effect.lightImage = lightPicture.Image();
    effect.mapImage = smallMap.Image();
    effect.DrawFrame(display.get(), 0);
    EXPECT_TRUE(display->At(99, 59).Is(252, 252, 252));
    EXPECT_TRUE(display->At(100, 59).Is(0, 0, 0));
    EXPECT_TRUE(display->At(99, 60).Is(0, 0, 0));
  }
  {
    SCOPED_TRACE("small light image and relief: only what they cover");
    TestPicture smallLight(128, 128);
    smallLight.Fill(255, 0, 0);
    TestPicture smallRelief(4, 4);
    map.Fill(255, 255, 255);
    effect.bumpImage = smallRelief.Image();
    effect.lightImage = smallLight.Image();
    effect.mapImage = map.Image();
    effect.DrawFrame(display.get(), 0);
    // Light at (245, 100): row 127 − (x − 245) < 128 right of x = 244, column 127 − (y − 100) <
    // 128 below y = 99.
    EXPECT_TRUE(display->At(245, 100).Is(252, 252, 252));
    EXPECT_TRUE(display->At(244, 100).Is(0, 0, 0));
    EXPECT_TRUE(display->At(245, 99).Is(0, 0, 0));
  }
  {
    SCOPED_TRACE("smallest colour image that covers the drawn area");
    TestPicture coveringMap(319, 199);
    coveringMap.Fill(255, 255, 255);
    lightPicture.Fill(255, 0, 0);
    relief.Fill(0, 0, 0);
    effect.bumpImage = relief.Image();
    effect.lightImage = lightPicture.Image();
    effect.mapImage = coveringMap.Image();
    effect.DrawFrame(display.get(), 0);
    EXPECT_TRUE(display->At(1, 1).Is(252, 252, 252));
    EXPECT_TRUE(display->At(318, 198).Is(252, 252, 252));
  }
  EXPECT_EQ(display->outOfRange, 0);
}

TEST_F(BumpEffectTest, MissingFilesGiveBlackFrames) {
  EmptyDirectory here;
  effect.Init(display.get());
  ASSERT_EQ(effect.mapImage->height, 0);
  display->Clear(9, 9, 9);
  effect.DrawFrame(display.get(), 77);
  for (int y = 1; y < 199; ++y) {
    for (int x = 1; x < 319; ++x) {
      ASSERT_TRUE(display->At(x, y).Is(0, 0, 0)) << x << ", " << y;
    }
  }
}

// The run clears the frame once and then reads the clock once before each frame's light:
// the start time, then the animation's reading one tick later.
TEST_F(BumpEffectTest, RunClearsOnceAndTakesTheAngleFromTheReadingAfterTheStart) {
  struct Case {
    std::uint32_t start;
    int angle;
  };
  // 1710 = 19 × 90 and 1729 = 19 × 91.
  for (const Case& c : {Case{1709, 90}, Case{1727, 90}}) {
    platform::Reset();
    headless::Reset();
    CWindow window("Ordinel", 640, 400);
    auto frame = std::make_unique<RecordingDisplay>();
    frame->Clear(255, 255, 255);
    UseFlatScene(127, 127);
    headless::SetTicks(c.start);
    EXPECT_TRUE(effect.Run(&window, frame.get(), 0));
    EXPECT_EQ(effect.angle, c.angle) << "start " << c.start;
    ASSERT_EQ(frame->presented.size(), 2U);
    const std::vector<RecordedPixel>& first = frame->presented[0];
    EXPECT_TRUE(first[0].Is(0, 0, 0));  // border, from the clear
    EXPECT_TRUE(first[199 * 320 + 319].Is(0, 0, 0));
    EXPECT_TRUE(first[144 * 320 + 160].Is(198, 99, 252));  // under the light at angle 90
  }
}

// The program's display is drawn row by row with its colours scaled eight at a time; every
// inner pixel must match the plain per-pixel rule on random pictures, for colour pictures as
// wide as the frame and one pixel narrower (the narrowest the effect draws from), and for
// light positions all round the circle.
TEST(BumpEffectRows, ProgramDisplayMatchesThePlainRuleOnRandomPictures) {
  std::mt19937 random(1616);
  const auto byte = [&] { return static_cast<unsigned char>(random()); };
  for (const int mapWidth : {320, 319}) {
    TestPicture relief(320, 200);
    TestPicture light(256, 256);
    TestPicture map(mapWidth, 199);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        relief.Set(x, y, byte(), byte(), byte());
      }
    }
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        // Many dark entries, so that both black and lit pixels are common.
        const unsigned char value = byte();
        light.Set(x, y, value < 96 ? 0 : value, byte(), byte());
      }
    }
    for (int y = 0; y < 199; ++y) {
      for (int x = 0; x < mapWidth; ++x) {
        map.Set(x, y, byte(), byte(), byte());
      }
    }
    CBumpEffect effect;
    effect.bumpImage = relief.Image();
    effect.lightImage = light.Image();
    effect.mapImage = map.Image();
    const CBMPImage& r = *effect.bumpImage;
    const CBMPImage& l = *effect.lightImage;
    const CBMPImage& m = *effect.mapImage;
    for (const std::uint32_t t : {0U, 47U, 90U, 181U, 300U}) {
      auto display = std::make_unique<CDisplayTwo>();
      std::memset(display->frame, 0x5a, sizeof display->frame);
      effect.DrawFrame(display.get(), t);
      const BumpLight at = CBumpEffect::LightPosition(static_cast<int>(t % 360U), 320, 200);
      for (int y = 1; y < 199; ++y) {
        for (int x = 1; x < 319; ++x) {
          int u = (r.rows[y][3 * x + 5] - r.rows[y][3 * x - 1]) - (x - at.x) + 127;
          int v = (r.rows[y + 1][3 * x + 2] - r.rows[y - 1][3 * x + 2]) - (y - at.y) + 127;
          u = u < 0 || u > 255 ? 0 : u;
          v = v < 0 || v > 255 ? 0 : v;
          const int brightness = l.rows[u][3 * v + 2];
          const unsigned char* colour = m.rows[y] + 3 * x;
          const unsigned char* pixel = display->frame[y][x];
          ASSERT_EQ(pixel[2], LitChannel(colour[2], brightness))
              << "map width " << mapWidth << " t " << t << " at " << x << ", " << y;
          ASSERT_EQ(pixel[1], LitChannel(colour[1], brightness)) << x << ", " << y;
          ASSERT_EQ(pixel[0], LitChannel(colour[0], brightness)) << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The light as the plain loop draws it: every inner pixel from the relief's gradient and its
// offset from the light, one PutPixel at a time.
FrameOracle PlainBumpFrame(const CBMPImage& relief, const CBMPImage& light, const CBMPImage& map,
                           std::uint32_t t) {
  const int angle = static_cast<int>(t % 360U);
  const double r = angle * 3.1415 / 180.0;
  const int lx = static_cast<int>(std::cos(r) * 85.0) + kFrameWidth / 2;
  const int ly = static_cast<int>(std::sin(r) * 45.0) + kFrameHeight / 2;
  const auto red = [](const CBMPImage& image, int x, int y) { return image.rows[y][3 * x + 2]; };
  FrameOracle oracle;
  for (int x = 1; x < kFrameWidth - 1; ++x) {
    for (int y = 1; y < kFrameHeight - 1; ++y) {
      int u = (red(relief, x + 1, y) - red(relief, x - 1, y)) - (x - lx) + 127;
      int v = (red(relief, x, y + 1) - red(relief, x, y - 1)) - (y - ly) + 127;
      if (u < 0 || u > 255) {
        u = 0;
      }
      if (v < 0 || v > 255) {
        v = 0;
      }
      const int l = light.rows[u][3 * v + 2];
      const unsigned char* colour = &map.rows[y][3 * x];
      if (l == 0) {
        oracle.PutPixel(x, y, 0, 0, 0);
      } else {
        const int a = (l * 100) / 256;
        oracle.PutPixel(x, y, static_cast<unsigned char>(colour[2] * a / 100),
                        static_cast<unsigned char>(colour[1] * a / 100),
                        static_cast<unsigned char>(colour[0] * a / 100));
      }
    }
  }
  return oracle;
}

// Random relief, light and colour pictures, at angles all round the turn: a steep relief pushes u
// and v out of range on both sides, so the clamping to 0 is reached as well.
TEST(BumpOracleTest, TunedPathsDrawWhatThePlainLoopDraws) {
  platform::Reset();
  headless::Reset();
  std::mt19937 random(20261222);
  const auto byte = [&random] { return static_cast<unsigned char>(random() & 0xFF); };
  for (const int steepness : {1, 4, 255}) {
    TestPicture relief(kFrameWidth, kFrameHeight);
    TestPicture light(256, 256);
    TestPicture map(kFrameWidth, kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        relief.Set(x, y, static_cast<unsigned char>(byte() % steepness), byte(), byte());
        map.Set(x, y, byte(), byte(), byte());
      }
    }
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        light.Set(x, y, random() % 4 == 0 ? 0 : byte(), byte(), byte());
      }
    }
    CBumpEffect effect;
    effect.bumpImage = relief.Image();
    effect.lightImage = light.Image();
    effect.mapImage = map.Image();
    for (const std::uint32_t t : {0U, 45U, 90U, 179U, 270U, 359U, 0xFFFFFFFFU / 19}) {
      const FrameOracle oracle =
          PlainBumpFrame(*effect.bumpImage, *effect.lightImage, *effect.mapImage, t);
      auto tuned = std::make_unique<CDisplayTwo>();
      tuned->Clear(0, 0, 0);
      auto recording = std::make_unique<RecordingDisplay>();
      effect.DrawFrame(tuned.get(), t);
      effect.DrawFrame(recording.get(), t);
      const std::string context =
          "steepness " + std::to_string(steepness) + " t " + std::to_string(t);
      ASSERT_TRUE(SameFrame(oracle, *tuned, context));
      ASSERT_TRUE(SameFrame(oracle, *recording, context));
    }
  }
}

// The light is read at offsets from its first row when its rows lie evenly apart, whichever way
// and however far; rows that do not lie evenly apart are read through their own pointers.
TEST(BumpOracleTest, LightRowsInAnyLayoutDrawWhatThePlainLoopDraws) {
  std::mt19937 random(2212);
  const auto byte = [&random] { return static_cast<unsigned char>(random() & 0xFF); };
  TestPicture relief(kFrameWidth, kFrameHeight);
  TestPicture map(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      relief.Set(x, y, static_cast<unsigned char>(byte() % 16), byte(), byte());
      map.Set(x, y, byte(), byte(), byte());
    }
  }
  enum class Layout { kBottomUp, kTopDownPadded, kUneven };
  for (const Layout layout : {Layout::kBottomUp, Layout::kTopDownPadded, Layout::kUneven}) {
    // Wider than it is read, so that each row carries bytes the light never shows.
    TestPicture light(layout == Layout::kBottomUp ? 256 : 301, 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < light.width(); ++x) {
        light.Set(x, y, random() % 4 == 0 ? 0 : byte(), byte(), byte());
      }
    }
    CBumpEffect effect;
    effect.bumpImage = relief.Image();
    effect.mapImage = map.Image();
    effect.lightImage = light.Image();
    unsigned char** rows = effect.lightImage->rows.get();
    if (layout == Layout::kTopDownPadded) {
      std::reverse(rows, rows + 256);
    } else if (layout == Layout::kUneven) {
      std::swap(rows[10], rows[200]);
    }
    for (const std::uint32_t t : {0U, 90U, 200U}) {
      const FrameOracle oracle =
          PlainBumpFrame(*effect.bumpImage, *effect.lightImage, *effect.mapImage, t);
      auto tuned = std::make_unique<CDisplayTwo>();
      tuned->Clear(0, 0, 0);
      effect.DrawFrame(tuned.get(), t);
      ASSERT_TRUE(SameFrame(
          oracle, *tuned,
          "layout " + std::to_string(static_cast<int>(layout)) + " t " + std::to_string(t)));
    }
  }
}

}  // namespace
