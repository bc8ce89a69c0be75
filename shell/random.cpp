/*
 * Keeps one generator state for all callers; a forced seed outlives ResetRandom.
 */
#include "shell/random.h"

namespace {

std::uint32_t state = 1;
std::optional<std::uint32_t> forcedSeed;

}  // namespace

int Random() {
  state = state * 214013U + 2531011U;
  // From state 1 the new state is 2745024, which gives 41.
  return static_cast<int>((state >> 16) & 0x7FFF);
}

void SeedRandom(std::uint32_t seed) {
  state = forcedSeed.value_or(seed);
}

void ResetRandom() {
  state = 1;
}

void OverrideRandomSeed(std::optional<std::uint32_t> seed) {
  forcedSeed = seed;
}
