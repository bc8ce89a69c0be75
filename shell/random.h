// The program's pseudo-random numbers, 0 to 32767, the same sequence on every system:
// state = state × 214013 + 2531011 (mod 2^32), value = bits 16 to 30 of the state.
#pragma once

#include <cstdint>
#include <optional>

int Random();
// Starts the sequence again from a seed; the state is 1 until the first seed.
void SeedRandom(std::uint32_t seed);

// For tests and tools: back to the unseeded state, and optionally a seed that every later
// SeedRandom uses in place of its own, so that textures seeded from the clock are reproducible.
void ResetRandom();
void OverrideRandomSeed(std::optional<std::uint32_t> seed);
