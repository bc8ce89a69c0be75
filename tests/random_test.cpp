/*
 * Checks the random generator's first unseeded numbers, its range and how seeding restarts it; the
 * seed override outlives a test, so the fixture clears it before and after each one.
 */
#include <gtest/gtest.h>

#include "shell/random.h"

namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OverrideRandomSeed(std::nullopt);
    ResetRandom();
  }
  void TearDown() override { OverrideRandomSeed(std::nullopt); }
};

TEST_F(RandomTest, UnseededSequenceStartsFromStateOne) {
  // state = state × 214013 + 2531011, value = bits 16 to 30.
  for (int expected : {41, 18467, 6334, 26500, 19169}) {
    // From state 1 the first step gives 2745024, and 2745024 / 65536 rounds down to 41.
    EXPECT_EQ(Random(), expected);
  }
}

TEST_F(RandomTest, ValuesStayWithin15Bits) {
  SeedRandom(0xDEADBEEF);
  for (int i = 0; i < 100000; ++i) {
    const int value = Random();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}

TEST_F(RandomTest, SeedingRestartsAndAnOverrideWins) {
  SeedRandom(1);
  const int first = Random();
  SeedRandom(12345);
  const int other = Random();
  EXPECT_EQ(first, 41) << "seed 1 is the unseeded state";
  OverrideRandomSeed(12345);
  // The override replaces the argument, so this starts from 12345 and the draw repeats other, not
  // 41.
  SeedRandom(1);
  EXPECT_EQ(Random(), other);
}

}  // namespace
