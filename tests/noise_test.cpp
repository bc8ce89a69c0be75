/*
 * Runs the torus effect's noise pass and checks the bytes it leaves behind against the rule that
 * made them. The fixture resets the host and the random generator before it builds the effect, so
 * a test starts from the same random sequence. The pass fills the noise area, CopyBackground takes
 * the background out of that area, and DrawBackground puts it on the display's frame, so the calls
 * must come in that order; two tests use Init instead and compare finished backgrounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "display/display_two.h"
#include "effects/torus/torus_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"

namespace {

constexpr int kRow = 321;
// Two rows of 321. The byte made from input n lies at n + 321 and reaches back 642 bytes, so 642
// is the first with a full set of inputs: n = 321 reads bytes 0, 641, 320, 322 and 321.
constexpr int kFirstFiltered = 642;

class NoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    ResetRandom();
    effect = std::make_unique<CTorusEffect>();
  }

  // The five bytes that byte n + 321 of the pass is made from.
  void Inputs(int n, int (&inputs)[5]) const {
    // The inputs all lie before the byte they make, the nearest being the one just written, so
    // they can still be read back once the pass is over.
    const unsigned char* noise = effect->noise;
    inputs[0] = noise[n - kRow];
    inputs[1] = noise[n + kRow - 1];
    inputs[2] = noise[n - 1];
    inputs[3] = noise[n + 1];
    inputs[4] = noise[n];
  }

  std::unique_ptr<CTorusEffect> effect;
};

TEST_F(NoiseTest, WithoutLiftThePassIsAWeightedMean) {
  effect->GenerateNoise(1);
  int flatRuns = 0;
  for (int n = kRow; n + kRow < kNoiseSize; ++n) {
    int inputs[5];
    Inputs(n, inputs);
    const int low = *std::min_element(inputs, inputs + 5);
    const int high = *std::max_element(inputs, inputs + 5);
    const int value = effect->noise[n + kRow];
    // The seed row holds 0 or 200, and a mean cannot rise above its brightest input.
    ASSERT_LE(value, 200);
    ASSERT_TRUE(value >= low && value <= high) << "byte " << n + kRow;
    if (low == high) {
      ASSERT_EQ(value, low) << "byte " << n + kRow;
      ++flatRuns;
    }
  }
  EXPECT_GT(flatRuns, 0);  // the check above has met some equal inputs
}

TEST_F(NoiseTest, LiftRaisesAByteAtMostOneAboveItsInputs) {
  effect->GenerateNoise(18);
  int lifted = 0;
  for (int n = kRow; n + kRow < kNoiseSize; ++n) {
    int inputs[5];
    Inputs(n, inputs);
    const int high = *std::max_element(inputs, inputs + 5);
    const int value = effect->noise[n + kRow];
    ASSERT_LE(value, high + 1) << "byte " << n + kRow;
    lifted += value > high ? 1 : 0;
  }
  // Without this the test would also pass if no byte were ever lifted.
  EXPECT_GT(lifted, 0);
}

TEST_F(NoiseTest, WorkAreaLayoutAndRandomNumbersUsed) {
  effect->GenerateNoise(18);
  int lit = 0;
  for (int n = 0; n < kRow + 1; ++n) {
    ASSERT_TRUE(effect->noise[n] == 0 || effect->noise[n] == 200);
    lit += effect->noise[n] == 200 ? 1 : 0;
  }
  EXPECT_GT(lit, 90);  // about two in five of 322
  EXPECT_LT(lit, 170);
  for (int n = kRow + 1; n < kFirstFiltered; ++n) {
    ASSERT_EQ(effect->noise[n], 0) << "byte " << n;
  }
  // 322 for the seed row and one per filter step, 321 to 77,760.
  const int next = Random();
  // Replays the sequence from its start and discards 77,762 numbers. The next one matches only if
  // the pass drew exactly that many, so an added or dropped draw shows here.
  ResetRandom();
  for (int k = 0; k < 322 + 77440; ++k) {
    Random();
  }
  EXPECT_EQ(next, Random());
}

TEST_F(NoiseTest, BackgroundBrightensDownwardsAndIsGreenOnly) {
  CDisplayTwo display;
  effect->GenerateNoise(18);
  effect->CopyBackground(&display);
  // The background is the noise from byte 960 on without gaps, so byte i comes from i + 960, as in
  // 63999 + 960 = 64959.
  EXPECT_EQ(effect->background[0], effect->noise[960]);
  EXPECT_EQ(effect->background[319], effect->noise[1279]);
  EXPECT_EQ(effect->background[320], effect->noise[1280]);
  EXPECT_EQ(effect->background[63999], effect->noise[64959]);

  auto rowMean = [&](int y) {
    int sum = 0;
    for (int x = 0; x < kFrameWidth; ++x) {
      sum += effect->background[y * 320 + x];
    }
    return sum / 320.0;
  };
  EXPECT_NEAR(rowMean(0), 10, 5);
  EXPECT_NEAR(rowMean(199), 97, 8);
  // Green is drawn at twice this value, and 2 * 127 = 254 still fits a byte.
  EXPECT_LE(*std::max_element(effect->background, effect->background + 64000), 127);

  // A pixel that DrawBackground skips keeps 0x55 in its first and last bytes and fails the checks
  // for 0.
  std::memset(display.frame, 0x55, sizeof display.frame);
  effect->DrawBackground(&display);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const unsigned char* pixel = display.frame[y][x];
      ASSERT_EQ(pixel[0], 0);
      ASSERT_EQ(pixel[1], 2 * effect->background[y * 320 + x]);
      ASSERT_EQ(pixel[2], 0);
    }
  }
}

TEST_F(NoiseTest, SameBackgroundOnEveryRun) {
  CDisplayTwo display;
  effect->Init(&display);
  auto second = std::make_unique<CTorusEffect>();
  // The first Init has moved the generator on, so it must go back to its start for the second to
  // match.
  ResetRandom();
  second->Init(&display);
  EXPECT_EQ(std::memcmp(effect->background, second->background, sizeof effect->background), 0);
  // Built from an unseeded generator: one that had been seeded gives another texture.
  auto seeded = std::make_unique<CTorusEffect>();
  SeedRandom(12345);
  seeded->Init(&display);
  EXPECT_NE(std::memcmp(effect->background, seeded->background, sizeof effect->background), 0);
}

}  // namespace
