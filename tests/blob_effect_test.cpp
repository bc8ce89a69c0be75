/*
 * Checks the blob effect from its parts up to whole frames: table entries, point positions, the
 * colour of a field sum, then drawn pixels. The fixture initialises the effect before each test,
 * and the frame tests draw through the CDisplay interface into a recording display. The last test
 * draws the same steps on the program's display too, so the plain path serves as the reference for
 * the tuned one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "display/display_two.h"
#include "effects/blob_effect.h"

namespace {

class BlobTest : public ::testing::Test {
 protected:
  void SetUp() override { effect.Init(nullptr); }
  CBlobEffect effect;
};

// Each degree fills four neighbouring entries, so entry 720 is 180 degrees. With pi as 3.1415 its
// sine is about 0.0000927, which at a peak near 16384 gives 1.5, cut to 1; a finer pi would give
// 0.
TEST_F(BlobTest, SineTableHoldsWholeDegreesWithPiAs31415) {
  struct Case {
    int first;
    int value;
  };
  for (const Case& c : {Case{0, 0}, Case{4, 285}, Case{360, 16383}, Case{720, 1},
                        Case{1080, -16383}, Case{1436, -288}}) {
    for (int i = c.first; i < c.first + 4; ++i) {
      EXPECT_EQ(effect.sineTable[i], c.value) << "entry " << i;
    }
  }
}

// Point 0 shows that x and y run at different rates: x climbs 160, 244, 279 while y peaks at t =
// 90 and is back at 100 by t = 180.
TEST_F(BlobTest, PointsFollowTheirFrequencies) {
  struct Case {
    std::uint32_t t;
    BlobPoint points[5];
  };
  const Case cases[] = {
      {0, {{160, 100}, {160, 100}, {160, 100}, {160, 100}, {160, 100}}},
      {90, {{244, 154}, {244, 150}, {206, 150}, {270, 138}, {279, 138}}},
      {180, {{279, 100}, {41, 138}, {76, 62}, {244, 154}, {160, 154}}},
  };
  for (const Case& c : cases) {
    for (int p = 0; p < 5; ++p) {
      const BlobPoint point = effect.Point(p, c.t, 320, 200);
      EXPECT_EQ(point.x, c.points[p].x) << "t " << c.t << " point " << p;
      EXPECT_EQ(point.y, c.points[p].y) << "t " << c.t << " point " << p;
    }
  }
}

TEST(BlobColourTest, FieldSumToColour) {
  struct Case {
    int sum;
    BlobColour colour;
  };
  // Green is the sum capped at 251, and blue is green plus 45 kept in one byte: 210 gives 255, 211
  // wraps to 0.
  const Case cases[] = {
      {0, {20, 0, 45}},     {100, {20, 100, 145}}, {210, {20, 210, 255}},   {211, {20, 211, 0}},
      {250, {20, 250, 39}}, {251, {20, 251, 40}},  {100000, {20, 251, 40}}, {500000, {20, 251, 40}},
  };
  for (const Case& c : cases) {
    const BlobColour colour = FieldColour(c.sum);
    EXPECT_EQ(colour.r, c.colour.r) << c.sum;
    EXPECT_EQ(colour.g, c.colour.g) << c.sum;
    EXPECT_EQ(colour.b, c.colour.b) << c.sum;
  }
}

// Records the last colour written to every pixel, and how often each was written.
class RecordingDisplay final : public CDisplay {
 public:
  // Coordinates index both arrays directly, row first, so they must lie inside the frame.
  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) override {
    pixels[y][x] = BlobColour{r, g, b};
    ++writes[y][x];
  }
  BlobColour pixels[kFrameHeight][kFrameWidth]{};
  int writes[kFrameHeight][kFrameWidth]{};
};

TEST_F(BlobTest, EveryPixelIsWrittenOncePerFrame) {
  auto display = std::make_unique<RecordingDisplay>();
  effect.DrawFrame(display.get(), 0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      ASSERT_EQ(display->writes[y][x], 1) << x << "," << y;
    }
  }
  // All five points sit at the centre at t = 0: the core there; the corner lies 35600 away
  // squared, so each point adds 100000 / 35600 = 2 (rounded down) to its sum.
  EXPECT_EQ(display->pixels[100][160].g, 251);
  // Five points at 2 each sum to 10, and blue adds 45 to that.
  EXPECT_EQ(display->pixels[0][0].g, 10);
  EXPECT_EQ(display->pixels[0][0].b, 55);
}

// The program's own display takes a tuned path; a recording display takes the plain one, which
// writes through PutPixel. Both must give every pixel the same colour, wherever the points stand.
TEST_F(BlobTest, ProgramDisplayDrawsWhatThePlainFieldDraws) {
  auto tuned = std::make_unique<CDisplayTwo>();
  auto plain = std::make_unique<RecordingDisplay>();
  std::mt19937 random(20261222);
  // Dividing by 19 keeps t at or below 226050910, so t times a factor of up to 19 still fits in 32
  // bits.
  std::vector<std::uint32_t> steps = {0, 90, 180, 1439, 0xffffffffU / 19};
  for (int i = 0; i < 40; ++i) {
    steps.push_back(static_cast<std::uint32_t>(random()) / 19);
  }
  for (const std::uint32_t t : steps) {
    effect.DrawFrame(tuned.get(), t);
    effect.DrawFrame(plain.get(), t);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // The program's frame stores blue first, so red is byte 2.
        const unsigned char* got = tuned->frame[y][x];
        const BlobColour& want = plain->pixels[y][x];
        ASSERT_TRUE(want.r == got[2] && want.g == got[1] && want.b == got[0])
            << "t " << t << " pixel (" << x << ", " << y << "): rgb " << int{got[2]} << ","
            << int{got[1]} << "," << int{got[0]} << " where the plain field gives " << int{want.r}
            << "," << int{want.g} << "," << int{want.b};
      }
    }
  }
}

}  // namespace
