// Pixel grids the generator paints into: float fields for heights and distances, 8-bit colour
// pictures for what is written out.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A grid of values, row 0 on top.
template <typename T>
class Grid {
 public:
  Grid(int width, int height, T fill = {}) : width_(width), height_(height) {
    values_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  T& at(int x, int y) { return values_[Index(x, y)]; }
  const T& at(int x, int y) const { return values_[Index(x, y)]; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<T> values_;
};

// A colour picture.
using Picture = Grid<Rgb>;

// Heights, distances and masks as floats.
class Field : public Grid<float> {
 public:
  using Grid::Grid;
  // Out-of-range reads take the nearest edge value.
  float Clamped(int x, int y) const;
};

// Channel value from a float, rounded and saturated.
std::uint8_t ToByte(double value);
Rgb MakeRgb(double r, double g, double b);
Rgb Mix(Rgb a, Rgb b, double t);
double Clamp01(double t);
// Hermite step from 0 at edge0 to 1 at edge1.
double SmoothStep(double edge0, double edge1, double x);

}  // namespace assets
