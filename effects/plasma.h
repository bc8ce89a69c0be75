// A 256 × 256 grid of intensities made by recursive midpoint subdivision with random
// displacement. Coordinates wrap at 256, so the grid tiles seamlessly in both directions.
#pragma once

#include <cstddef>

constexpr std::size_t kPlasmaSize = 256 * 256;

// Texel (i, j) is byte i × 256 + j. 0 means not yet set; every value written is 1 to 255.
using PlasmaTexture = unsigned char[kPlasmaSize];

// Each coordinate is reduced to its low 8 bits, so 256 reads the same texel as 0.
inline unsigned char GetTexel(const PlasmaTexture& texture, int i, int j) {
  return texture[static_cast<std::size_t>(i & 255) * 256 + static_cast<std::size_t>(j & 255)];
}

// Stores the low 8 bits of value.
inline void SetTexel(PlasmaTexture& texture, int i, int j, int value) {
  texture[static_cast<std::size_t>(i & 255) * 256 + static_cast<std::size_t>(j & 255)] =
      static_cast<unsigned char>(value & 255);
}

// The average of n values adding up to sum, moved by a random amount in (−r/n, r/n] and kept
// within 1 to 255. Draws one random number; r must be at least 1.
int Displace(int r, int sum, int n);

// Fills the still-empty texels of the square with corners (i0, j0) and (i1, j1), recursively.
// Generating a whole grid is Subdivide(texture, 0, 0, 256, 256) on an all-zero grid.
void Subdivide(PlasmaTexture& texture, int i0, int j0, int i1, int j1);
