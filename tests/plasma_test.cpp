#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "effects/plasma.h"
#include "shell/random.h"

namespace {

struct Grid {
  PlasmaTexture texels{};
};

std::unique_ptr<Grid> Generate(std::uint32_t seed) {
  auto grid = std::make_unique<Grid>();
  SeedRandom(seed);
  Subdivide(grid->texels, 0, 0, 256, 256);
  return grid;
}

// The next random number after seeding and skipping a count of them.
int NumberAfter(std::uint32_t seed, int skipped) {
  SeedRandom(seed);
  for (int i = 0; i < skipped; ++i) {
    Random();
  }
  return Random();
}

class PlasmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRandom();
    OverrideRandomSeed(std::nullopt);
  }
};

TEST_F(PlasmaTest, GenerationLeavesOnlyTheGridCornerEmpty) {
  for (std::uint32_t seed : {1U, 12345U, 1766400000U}) {
    const std::unique_ptr<Grid> grid = Generate(seed);
    EXPECT_EQ(grid->texels[0], 0) << "seed " << seed;
    const auto zeros = std::count(std::begin(grid->texels), std::end(grid->texels), 0);
    EXPECT_EQ(zeros, 1) << "seed " << seed;
  }
}

TEST_F(PlasmaTest, CoordinatesWrapAtTheGridSize) {
  auto grid = std::make_unique<Grid>();
  SetTexel(grid->texels, 0, 5, 77);
  EXPECT_EQ(GetTexel(grid->texels, 256, 5), 77);
  EXPECT_EQ(GetTexel(grid->texels, 0, 261), 77);
  EXPECT_EQ(GetTexel(grid->texels, -256, 5), 77);
  SetTexel(grid->texels, 300, 2, 9);
  EXPECT_EQ(grid->texels[44 * 256 + 2], 9);
  // Only the low 8 bits of a value are stored.
  SetTexel(grid->texels, 1, 1, 0x1FE);
  EXPECT_EQ(grid->texels[257], 0xFE);
}

TEST_F(PlasmaTest, DisplaceMovesTheAverageByAtMostRadiusOverCount) {
  SeedRandom(99);
  for (int i = 0; i < 2000; ++i) {
    const int v = Displace(10, 100, 2);
    ASSERT_GE(v, 45);
    ASSERT_LE(v, 55);
  }
  // At the top level the result is mostly an extreme: 255 for draws mod 5120 up to 2050, 1 from
  // 2557 on, (2560 − k) / 2 in between.
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    const int k = NumberAfter(seed, 0) % 5120;
    SeedRandom(seed);
    const int v = Displace(2560, 0, 2);
    const int expected = k <= 2050 ? 255 : (k >= 2557 ? 1 : (2560 - k) / 2);
    ASSERT_EQ(v, expected) << "draw " << k;
    // One number drawn, no more.
    const int after = Random();
    ASSERT_EQ(after, NumberAfter(seed, 1));
  }
}

TEST_F(PlasmaTest, FilledGridIsLeftAloneAndDrawsNothing) {
  std::unique_ptr<Grid> grid = Generate(4242);
  Grid before = *grid;
  SeedRandom(4242);
  Subdivide(grid->texels, 0, 0, 256, 256);
  EXPECT_EQ(std::memcmp(before.texels, grid->texels, kPlasmaSize), 0);
  // Seeded afresh, the generator still gives the number after the seed: nothing was drawn.
  const int after = Random();
  EXPECT_EQ(after, NumberAfter(4242, 0));
}

TEST_F(PlasmaTest, SquaresWithoutInteriorReturnAtOnce) {
  auto grid = std::make_unique<Grid>();
  SeedRandom(7);
  Subdivide(grid->texels, 5, 5, 6, 6);
  Subdivide(grid->texels, 5, 5, 5, 5);
  Subdivide(grid->texels, 5, 5, 6, 5);
  EXPECT_EQ(std::count(std::begin(grid->texels), std::end(grid->texels), 0),
            static_cast<long>(kPlasmaSize));
  const int after = Random();
  EXPECT_EQ(after, NumberAfter(7, 0));
}

TEST_F(PlasmaTest, SameSeedSameGridOtherSeedOtherGrid) {
  const std::unique_ptr<Grid> a = Generate(31337);
  const std::unique_ptr<Grid> b = Generate(31337);
  const std::unique_ptr<Grid> c = Generate(31338);
  EXPECT_EQ(std::memcmp(a->texels, b->texels, kPlasmaSize), 0);
  EXPECT_NE(std::memcmp(a->texels, c->texels, kPlasmaSize), 0);
}

// The first new points of the whole grid, worked by hand from the rules: every corner is texel
// (0, 0), still 0, so (128, 0) and the other edge points come from Displace(2560, 0, 2).
TEST_F(PlasmaTest, FirstPointsFollowTheFillOrder) {
  const std::unique_ptr<Grid> grid = Generate(555);
  SeedRandom(555);
  const auto edge = [] { return Displace(2560, 0, 2); };
  const int first = edge();   // (128, 0), which is also (128, 256)
  const int second = edge();  // (0, 128), which is also (256, 128)
  const int centre = Displace(2560, 0, 4);
  EXPECT_EQ(GetTexel(grid->texels, 128, 0), first);
  EXPECT_EQ(GetTexel(grid->texels, 0, 128), second);
  EXPECT_EQ(GetTexel(grid->texels, 128, 128), centre);
}

}  // namespace
