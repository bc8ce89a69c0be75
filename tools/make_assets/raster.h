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

// A colour picture, row 0 on top.
class Picture {
 public:
  Picture(int width, int height, Rgb fill = {}) : width_(width), height_(height) {
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[Index(x, y)]; }
  const Rgb& at(int x, int y) const { return pixels_[Index(x, y)]; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// A grid of floats, row 0 on top.
class Field {
 public:
  Field(int width, int height, float fill = 0.0f) : width_(width), height_(height) {
    values_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  float& at(int x, int y) { return values_[Index(x, y)]; }
  float at(int x, int y) const { return values_[Index(x, y)]; }
  // Out-of-range reads take the nearest edge value.
  float Clamped(int x, int y) const;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<float> values_;
};

// Channel value from a float, rounded and saturated.
std::uint8_t ToByte(double value);
Rgb MakeRgb(double r, double g, double b);
Rgb Mix(Rgb a, Rgb b, double t);
double Clamp01(double t);
// Hermite step from 0 at edge0 to 1 at edge1.
double SmoothStep(double edge0, double edge1, double x);

}  // namespace assets
