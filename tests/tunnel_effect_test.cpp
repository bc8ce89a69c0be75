#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "effects/tunnel_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "shell/window.h"
#include "tests/support/empty_directory.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_picture.h"

namespace {

class TunnelEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    ResetRandom();
    OverrideRandomSeed(std::nullopt);
    display = std::make_unique<RecordingDisplay>();
    effect = std::make_unique<CTunnelEffect>();
  }
  void TearDown() override { OverrideRandomSeed(std::nullopt); }

  // Tables built, a black texture and a sprite below the frame, without generating a texture.
  void Prepare() {
    effect->BuildTables(display.get());
    std::memset(effect->texture, 0, sizeof effect->texture);
    effect->sprite = std::make_unique<CSprite>();
    effect->sprite->y = 200;
    effect->spriteImage = std::make_unique<CBMPImage>();
  }

  std::int32_t Distance(int x, int y) const { return effect->distanceTable[x * 200 + y]; }
  std::int32_t Angle(int x, int y) const { return effect->angleTable[x * 200 + y]; }

  std::unique_ptr<RecordingDisplay> display;
  std::unique_ptr<CTunnelEffect> effect;
};

TEST_F(TunnelEffectTest, DistanceAndAngleTables) {
  effect->BuildTables(display.get());
  struct Case {
    int x;
    int y;
    int distance;
    int angle;
  };
  for (const Case& c : {Case{0, 0, 43, -105}, Case{319, 199, 43, 22}, Case{0, 99, 51, -127},
                        Case{0, 100, 51, 127}, Case{319, 99, 51, 0}, Case{319, 100, 51, 0},
                        Case{159, 0, 82, -64}, Case{159, 199, 82, 64}}) {
    EXPECT_EQ(Distance(c.x, c.y), c.distance) << c.x << ", " << c.y;
    EXPECT_EQ(Angle(c.x, c.y), c.angle) << c.x << ", " << c.y;
  }
  // Next to the centre 8192 / r is 11 585.
  EXPECT_EQ(Distance(159, 99), 65);
  EXPECT_EQ(Distance(160, 100), 65);
  EXPECT_EQ(Distance(319, 0), 43);
  EXPECT_EQ(Distance(0, 199), 43);
  EXPECT_EQ(Distance(160, 99), 65);
  EXPECT_EQ(Distance(159, 100), 65);
  for (int i = 0; i < 64000; ++i) {
    ASSERT_GE(effect->distanceTable[i], 0);
    ASSERT_LE(effect->distanceTable[i], 255);
    ASSERT_GE(effect->angleTable[i], -127);
    ASSERT_LE(effect->angleTable[i], 127);
  }
}

TEST_F(TunnelEffectTest, RampColours) {
  struct Case {
    int value;
    unsigned char r, g, b;
  };
  for (const Case& c :
       {Case{0, 0, 0, 0}, Case{1, 4, 2, 0}, Case{63, 252, 126, 0}, Case{64, 255, 192, 32},
        Case{127, 255, 255, 63}, Case{128, 255, 255, 128}, Case{191, 255, 255, 191},
        Case{192, 255, 255, 239}, Case{255, 255, 255, 254}}) {
    CTunnelEffect::PutRampPixel(display.get(), 3, 4, c.value);
    EXPECT_TRUE(display->At(3, 4).Is(c.r, c.g, c.b)) << "value " << c.value;
  }
}

// Pixel (x, y) at time t shows texel (v, u): v from the distance, u from the size of the angle sum,
// both moved by trunc(51.2 t) and reduced mod 256.
TEST_F(TunnelEffectTest, FrameLooksUpTheTextureAlongAndAroundTheTube) {
  Prepare();
  struct Case {
    const char* what;
    double t;
    int x;
    int y;
    int v;
    int u;
  };
  const Case cases[] = {
      {"negative angle sum read by its size", 0.0, 0, 0, 43, 105},
      {"sum -54", 1.0, 0, 0, 94, 54},
      {"both wrap", 10.0, 0, 0, 43, 151},
      {"positive angle", 0.0, 0, 100, 51, 127},
      {"offset truncated", 0.05, 319, 99, 53, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(effect->texture, 0, sizeof effect->texture);
    SetTexel(effect->texture, c.v, c.u, 150);
    effect->DrawFrame(display.get(), c.t);
    EXPECT_TRUE(display->At(c.x, c.y).Is(255, 255, 150));
  }
  EXPECT_EQ(display->outOfRange, 0);
}

TEST_F(TunnelEffectTest, PictureShowsTheTunnelThroughPureWhite) {
  Prepare();
  TestPicture picture(3, 2);
  picture.Fill(10, 20, 30);
  picture.Set(0, 0, 255, 255, 255);
  picture.Set(1, 0, 255, 255, 254);
  effect->spriteImage = picture.Image();
  effect->sprite->y = 198;
  effect->DrawFrame(display.get(), 0.0);
  EXPECT_TRUE(display->At(0, 198).Is(0, 0, 0));  // the black texture through the white
  EXPECT_TRUE(display->At(1, 198).Is(255, 255, 254));
  EXPECT_TRUE(display->At(2, 199).Is(10, 20, 30));
  EXPECT_TRUE(display->At(3, 199).Is(0, 0, 0));
}

TEST_F(TunnelEffectTest, InitGeneratesTheTextureFromTheSeedAndRunsWithoutAMissingPicture) {
  EmptyDirectory here;
  OverrideRandomSeed(2026);
  effect->Init(display.get());
  EXPECT_EQ(effect->spriteImage->width, 0);
  EXPECT_EQ(effect->sprite->y, 200);
  EXPECT_EQ(Distance(0, 0), 43);

  auto expected = std::make_unique<CTunnelEffect>();
  std::memset(expected->texture, 0, sizeof expected->texture);
  SeedRandom(1);  // overridden too
  Subdivide(expected->texture, 0, 0, 256, 256);
  EXPECT_EQ(std::memcmp(effect->texture, expected->texture, sizeof effect->texture), 0);

  CWindow window("Ordinel", 640, 400);
  EXPECT_TRUE(effect->Run(&window, display.get(), 0));
  EXPECT_EQ(effect->sprite->y, 199);
  EXPECT_EQ(display->presented.size(), 2U);
  EXPECT_EQ(display->outOfRange, 0);
}

// The time starts from the first reading, in whole seconds; the start of the budget is the second.
TEST_F(TunnelEffectTest, RunStartsTheTimeFromTheReadingBeforeTheStart) {
  Prepare();
  // At t = 10 pixel (0, 0) shows texel (43, 151); at t = 11 texel (94, 202).
  SetTexel(effect->texture, 43, 151, 150);
  CWindow window("Ordinel", 640, 400);
  headless::SetTicks(10999);
  EXPECT_TRUE(effect->Run(&window, display.get(), 0));
  ASSERT_EQ(display->presented.size(), 2U);
  EXPECT_TRUE(display->presented[0][0].Is(255, 255, 150));
}

}  // namespace
