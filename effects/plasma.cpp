#include "effects/plasma.h"

#include <algorithm>

#include "shell/random.h"

int Displace(int r, int sum, int n) {
  const int k = Random() % (2 * r);
  const int v = (r + sum - k) / n;
  return std::min(std::max(v, 1), 255);
}

void Subdivide(PlasmaTexture& texture, int i0, int j0, int i1, int j1) {
  if (i1 - i0 < 2 && j1 - j0 < 2) {
    return;
  }
  const int im = i0 + (i1 - i0) / 2;
  const int jm = j0 + (j1 - j0) / 2;
  // The displacement shrinks with the square: 2560 for the whole grid, 20 for a side of 2.
  const int r = ((i1 - i0) + (j1 - j0)) * 15 / 3;
  const auto fill = [&](int i, int j, int sum, int n) {
    // A point set by a neighbouring square, or by the wrap, is left alone and draws no number.
    if (GetTexel(texture, i, j) == 0) {
      SetTexel(texture, i, j, Displace(r, sum, n));
    }
  };
  const auto t = [&](int i, int j) { return static_cast<int>(GetTexel(texture, i, j)); };
  fill(im, j0, t(i0, j0) + t(i1, j0), 2);
  fill(im, j1, t(i0, j1) + t(i1, j1), 2);
  fill(i0, jm, t(i0, j0) + t(i0, j1), 2);
  fill(i1, jm, t(i1, j0) + t(i1, j1), 2);
  // The centre averages the four corners, not the edge points just set.
  fill(im, jm, t(i0, j0) + t(i1, j1) + t(i0, j1) + t(i1, j0), 4);
  Subdivide(texture, i0, j0, im, jm);
  Subdivide(texture, im, j0, i1, jm);
  Subdivide(texture, i0, jm, im, j1);
  Subdivide(texture, im, jm, i1, j1);
}
