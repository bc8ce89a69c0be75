/*
 * Measures how far points lie from the edges of shapes, positive inside. SignedDistance runs an
 * exact distance transform over a drawn mask twice, to the nearest inside cell and to the nearest
 * outside one, using Transform1D down the columns and then along the rows. RoundedBox, Disc and
 * Capsule need no grid and work out one point by formula.
 */
#include "tools/make_assets/distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace assets {
namespace {

// Finite because two infinite cells would make the crossing in Transform1D NaN, and its loop would
// then step k below 0. With no seed at all, distances come out near 1e6.
constexpr double kFar = 1e12;

// Squared distance transform of one line: out[p] = min over q of (p - q)^2 + in[q], by the lower
// envelope of the parabolas rooted at each q.
void Transform1D(const std::vector<double>& in, std::vector<double>& out) {
  const int n = static_cast<int>(in.size());
  std::vector<int> roots(static_cast<std::size_t>(n));
  std::vector<double> bounds(static_cast<std::size_t>(n) + 1);
  auto f = [&](int q) { return in[static_cast<std::size_t>(q)] + double(q) * q; };
  // Parabola roots[i] is the lowest from bounds[i] to bounds[i + 1], and k is the last one kept.
  // The line must hold at least one cell.
  int k = 0;
  roots[0] = 0;
  bounds[0] = -std::numeric_limits<double>::infinity();
  bounds[1] = std::numeric_limits<double>::infinity();
  for (int q = 1; q < n; ++q) {
    double s = 0;
    while (true) {
      const int r = roots[static_cast<std::size_t>(k)];
      // Where the parabolas of q and r cross. If that is not right of where r took over, r is
      // lowest nowhere and is dropped. For in = {0, kFar, 0}, q = 2 drops root 1, crosses root 0
      // at 4 / 4 = 1, and out becomes {0, 1, 0}.
      s = (f(q) - f(r)) / (2.0 * (q - r));
      if (s > bounds[static_cast<std::size_t>(k)]) {
        break;
      }
      --k;  // never below 0: bounds[0] is minus infinity
    }
    ++k;
    roots[static_cast<std::size_t>(k)] = q;
    bounds[static_cast<std::size_t>(k)] = s;
    bounds[static_cast<std::size_t>(k) + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (int p = 0; p < n; ++p) {
    while (bounds[static_cast<std::size_t>(k) + 1] < p) {
      ++k;
    }
    const int r = roots[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(p)] = double(p - r) * (p - r) + in[static_cast<std::size_t>(r)];
  }
}

// Distance from every cell to the nearest cell where `seed` is true.
std::vector<double> DistanceTo(const std::vector<bool>& seed, int width, int height) {
  std::vector<double> grid(seed.size());
  for (std::size_t i = 0; i < seed.size(); ++i) {
    grid[i] = seed[i] ? 0.0 : kFar;
  }
  std::vector<double> line;
  std::vector<double> result;
  line.resize(static_cast<std::size_t>(height));
  result.resize(static_cast<std::size_t>(height));
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      line[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y * width + x)];
    }
    Transform1D(line, result);
    for (int y = 0; y < height; ++y) {
      grid[static_cast<std::size_t>(y * width + x)] = result[static_cast<std::size_t>(y)];
    }
  }
  line.resize(static_cast<std::size_t>(width));
  result.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::copy_n(grid.begin() + y * width, width, line.begin());
    Transform1D(line, result);
    for (int x = 0; x < width; ++x) {
      // The root waits for the last pass because the row pass needs squares: a seed 3 columns and
      // 4 rows away gives 16, then 9 + 16 = 25, then 5.
      grid[static_cast<std::size_t>(y * width + x)] =
          std::sqrt(result[static_cast<std::size_t>(x)]);
    }
  }
  return grid;
}

}  // namespace

Field SignedDistance(const Field& fineMask, int scale) {
  const int fw = fineMask.width();
  const int fh = fineMask.height();
  std::vector<bool> inside(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh));
  std::vector<bool> outside(inside.size());
  for (int y = 0; y < fh; ++y) {
    for (int x = 0; x < fw; ++x) {
      const bool in = fineMask.at(x, y) >= 0.5f;
      inside[static_cast<std::size_t>(y * fw + x)] = in;
      outside[static_cast<std::size_t>(y * fw + x)] = !in;
    }
  }
  const std::vector<double> toInside = DistanceTo(inside, fw, fh);
  const std::vector<double> toOutside = DistanceTo(outside, fw, fh);

  Field result(fw / scale, fh / scale);
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) {
      // Average the signed distances of the fine cells under this pixel.
      double sum = 0;
      for (int j = 0; j < scale; ++j) {
        for (int i = 0; i < scale; ++i) {
          const auto cell = static_cast<std::size_t>((y * scale + j) * fw + x * scale + i);
          // Distances run between cell centres, but the edge lies half a cell from each:
          // neighbours across it are 1 apart and get 0.5 and -0.5.
          sum += inside[cell] ? toOutside[cell] - 0.5 : 0.5 - toInside[cell];
        }
      }
      result.at(x, y) = static_cast<float>(sum / (scale * scale) / scale);
    }
  }
  return result;
}

double RoundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
  // Measured from the box shrunk by radius, so radius must not exceed hw or hh. With cx = 160, hw
  // = 150 and radius = 14, x = 305 on the middle row gives qx = 9 and a result of 5.
  const double qx = std::abs(x - cx) - (hw - radius);
  const double qy = std::abs(y - cy) - (hh - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  const double inside = std::min(std::max(qx, qy), 0.0);
  return radius - (outside + inside);
}

double Disc(double x, double y, double cx, double cy, double radius) {
  return radius - std::hypot(x - cx, y - cy);
}

double Capsule(double x, double y, double ax, double ay, double bx, double by, double radius) {
  const double px = x - ax;
  const double py = y - ay;
  const double dx = bx - ax;
  const double dy = by - ay;
  // The clamp holds the nearest point on the segment, which rounds the ends. The two ends must
  // differ, or this divides 0 by 0.
  const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return radius - std::hypot(px - dx * t, py - dy * t);
}

}  // namespace assets
