/*
 * Checks the tunnel effect from its parts up to whole frames. The fixture's tests hold the tables,
 * the colour ramp and single texels to written-out numbers on a recording display; Prepare takes
 * the place of Init in those that light a texel of their own. Two tests go on to Run, one after
 * Init with a fixed seed, one from a set clock reading. The last compares DrawFrame on two kinds
 * of display with PlainTunnelFrame, which works each pixel out from the formulas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "effects/tunnel_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "shell/window.h"
#include "tests/support/empty_directory.h"
#include "tests/support/frame_oracle.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_picture.h"

namespace {

class TunnelEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host and the random numbers keep their state outside the fixture, so ticks or a seed set
    // by one test must be cleared before the next.
    platform::Reset();
    headless::Reset();
    ResetRandom();
    OverrideRandomSeed(std::nullopt);
    display = std::make_unique<RecordingDisplay>();
    effect = std::make_unique<CTunnelEffect>();
  }
  // Dropped again here, because the override would otherwise outlive the fixture and reach a test
  // without this SetUp.
  void TearDown() override { OverrideRandomSeed(std::nullopt); }

  // Tables built, a black texture and a sprite below the frame, without generating a texture.
  void Prepare() {
    effect->BuildTables(display.get());
    std::memset(effect->texture, 0, sizeof effect->texture);
    effect->sprite = std::make_unique<CSprite>();
    effect->sprite->y = 200;
    effect->spriteImage = std::make_unique<CBMPImage>();
  }

  // Both tables run down the columns: (0, 199) is entry 199 and (1, 0) is entry 200.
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
  // The centre lies between pixels, at (159.5, 99.5). For (0, 0) the radius is about 188, so 8192
  // / r truncates to 43, and atan2(-99.5, -159.5) * 128 / pi = -105.3 truncates to -105. Rows 99
  // and 100 at the left edge lie on either side of the jump from -127 to 127.
  for (const Case& c : {Case{0, 0, 43, -105}, Case{319, 199, 43, 22}, Case{0, 99, 51, -127},
                        Case{0, 100, 51, 127}, Case{319, 99, 51, 0}, Case{319, 100, 51, 0},
                        Case{159, 0, 82, -64}, Case{159, 199, 82, 64}}) {
    EXPECT_EQ(Distance(c.x, c.y), c.distance) << c.x << ", " << c.y;
    EXPECT_EQ(Angle(c.x, c.y), c.angle) << c.x << ", " << c.y;
  }
  // Next to the centre 8192 / r is 11 585.
  EXPECT_EQ(Distance(159, 99), 65);
  // The table keeps this mod 256: 11585 - 45 * 256 = 65. The four pixels round the centre share
  // the radius sqrt(0.5).
  EXPECT_EQ(Distance(160, 100), 65);
  EXPECT_EQ(Distance(319, 0), 43);
  EXPECT_EQ(Distance(0, 199), 43);
  EXPECT_EQ(Distance(160, 99), 65);
  EXPECT_EQ(Distance(159, 100), 65);
  // The angle never reaches 128 in size, so a time offset of 127 or more leaves no negative angle
  // sum.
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
    // With one lit texel in a black texture, the pixel matches only if both coordinates are right.
    // In the second case the offset is trunc(51.2) = 51, so v = 43 + 51 = 94 and u = |-105 + 51| =
    // 54. Value 150 falls in the band whose blue is the value itself.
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

  // The expected texture is built without Init, from the same seed override: a cleared array, a
  // reseed, then one Subdivide over the full square. An extra random number drawn by Init before
  // subdividing would break the match.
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
  // One millisecond short of 11 s, so this reading counts as 10 whole seconds and a slightly later
  // one as 11. The lit texel shows at pixel (0, 0) for offset 512 but not for 563, which tells the
  // two readings apart.
  headless::SetTicks(10999);
  EXPECT_TRUE(effect->Run(&window, display.get(), 0));
  ASSERT_EQ(display->presented.size(), 2U);
  EXPECT_TRUE(display->presented[0][0].Is(255, 255, 150));
}

}  // namespace

namespace {

// Four bands of 64 values, each of which fits a byte up to its end: 4 * 63 = 252, 127 + 128 = 255
// and 255 / 4 + 191 = 254.
std::array<unsigned char, 3> PlainRamp(int value) {
  const auto byte = [](int v) { return static_cast<unsigned char>(v); };
  if (value < 64) {
    return {byte(4 * value), byte(2 * value), 0};
  }
  if (value < 128) {
    return {255, byte(value + 128), byte(value / 2)};
  }
  if (value < 192) {
    return {255, 255, byte(value)};
  }
  return {255, 255, byte(value / 4 + 191)};
}

// The tube as the plain loop draws it, distance and angle worked out for each pixel from the
// formulas rather than read from the effect's tables, then the picture over it with white left out.
FrameOracle PlainTunnelFrame(const PlasmaTexture& texture, double t, const CBMPImage& picture,
                             int left, int top) {
  FrameOracle oracle;
  const auto offset = static_cast<std::int32_t>(51.2 * t);
  for (int x = 0; x < kFrameWidth; ++x) {
    for (int y = 0; y < kFrameHeight; ++y) {
      // The half-pixel centre keeps the radius from being zero; its least value is sqrt(0.5), so
      // the division below is always defined.
      const double dx = x - (kFrameWidth - 1) * 0.5;
      const double dy = y - (kFrameHeight - 1) * 0.5;
      const auto distance = static_cast<std::int32_t>(8192.0 / std::sqrt(dx * dx + dy * dy)) % 256;
      const auto angle = static_cast<std::int32_t>(std::atan2(dy, dx) * 128.0 / std::numbers::pi);
      // The size is taken before the remainder: -105 + 51 gives 54, not the 202 that wrapping the
      // negative sum would give.
      const int u = std::abs(angle + offset) % 256;
      const int v = (distance + offset) % 256;
      const auto c = PlainRamp(texture[v * 256 + u]);
      oracle.PutPixel(x, y, c[0], c[1], c[2]);
    }
  }
  // Only the overlap of picture and frame is visited, so the indices into the picture stay in
  // range even where top or left is negative.
  for (int y = std::max(top, 0); y < std::min(top + picture.height, kFrameHeight); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + picture.width, kFrameWidth); ++x) {
      const unsigned char* p = &picture.rows[y - top][3 * (x - left)];
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
        // The picture's bytes are stored blue, green, red, so they are passed on in reverse.
        oracle.PutPixel(x, y, p[2], p[1], p[0]);
      }
    }
  }
  return oracle;
}

// A random texture and a picture that is half white, at offsets below and above the point where
// the angle sums stop being negative, with the picture entering, crossing and leaving the frame.
TEST(TunnelOracleTest, TunedPathsDrawWhatThePlainLoopDraws) {
  platform::Reset();
  headless::Reset();
  std::mt19937 random(20261222);
  auto effect = std::make_unique<CTunnelEffect>();
  auto tables = std::make_unique<CDisplayTwo>();
  effect->BuildTables(tables.get());
  for (unsigned char& texel : effect->texture) {
    texel = static_cast<unsigned char>(random() & 0xFF);
  }
  TestPicture picture(kFrameWidth - 20, 300);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (random() % 2 == 0) {
        picture.Set(x, y, 255, 255, 255);
      } else {
        // Blue is always 255 and red often 254, so some opaque pixels come very close to white.
        picture.Set(x, y, static_cast<unsigned char>(random() % 2 == 0 ? 254 : random() & 0xFF),
                    static_cast<unsigned char>(random() & 0xFF), 255);
      }
    }
  }
  effect->spriteImage = picture.Image();
  effect->sprite = std::make_unique<CSprite>();
  struct Case {
    double t;
    int x;
    int y;
  };
  // Offset 126 at t = 2.47 still leaves a sum of -1 for angle -127; offset 127 at t = 2.49 leaves
  // none. The picture is 300 x 300, so y = 199 and y = -299 each show one row of it, and y = 200
  // and y = -300 none.
  for (const Case c : {Case{0.0, 0, 200}, Case{0.01, 0, 199}, Case{1.0, 30, 150},
                       Case{2.47, -7, 20}, Case{2.49, 0, -100}, Case{3.0, 100, -299},
                       Case{1000.0, -30, 0}, Case{86400.37, 25, -300}}) {
    effect->sprite->x = c.x;
    effect->sprite->y = c.y;
    const FrameOracle oracle =
        PlainTunnelFrame(effect->texture, c.t, *effect->spriteImage, c.x, c.y);
    auto tuned = std::make_unique<CDisplayTwo>();
    auto recording = std::make_unique<RecordingDisplay>();
    effect->DrawFrame(tuned.get(), c.t);
    effect->DrawFrame(recording.get(), c.t);
    const std::string context = "t " + std::to_string(c.t) + " picture at (" + std::to_string(c.x) +
                                ", " + std::to_string(c.y) + ")";
    ASSERT_TRUE(SameFrame(oracle, *tuned, context));
    ASSERT_TRUE(SameFrame(oracle, *recording, context));
  }
}

}  // namespace
