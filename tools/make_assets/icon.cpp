#include "tools/make_assets/icon.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/formats/byte_order.h"
#include "tools/make_assets/raster.h"

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Samples per pixel along each axis; the smallest sizes get more, where one sample is a lot.
constexpr int kSamples = 8;

// The tile: a rounded square inset from the icon's edge, in units of the icon's width.
constexpr double kTileInset = 1.0 / 32;
constexpr double kTileCorner = 0.2;
// The ring: its tube's centre line and its half-thickness.
constexpr double kRingRadius = 0.27;
constexpr double kTubeRadius = 0.135;
// Facets around the ring and across its tube, flat-shaded like the demo's torus.
constexpr int kRingFacets = 20;
constexpr int kTubeFacets = 8;

struct Colour {
  double r, g, b, a;
};

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> Normalised(std::array<double, 3> v) {
  const double length = std::sqrt(Dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Signed distance to the tile's edge, negative inside.
double TileDistance(double x, double y) {
  const double half = 0.5 - kTileInset - kTileCorner;
  const double dx = std::max(std::abs(x - 0.5) - half, 0.0);
  const double dy = std::max(std::abs(y - 0.5) - half, 0.0);
  return std::hypot(dx, dy) - kTileCorner;
}

// The tile's own colour: deep blue at the top to violet at the bottom, with interfering waves
// like the tunnel's plasma and a glow behind the ring.
Colour Background(double x, double y) {
  const double plasma =
      (std::sin(x * 9.0 + y * 4.0) + std::sin(std::hypot(x - 0.8, y - 0.2) * 14.0) +
       std::sin(y * 11.0 - x * 3.0)) /
      6.0;
  const double t = Clamp01(y * 0.8 + plasma * 0.25 + 0.1);
  const double glow = std::exp(-std::pow(std::hypot(x - 0.5, y - 0.5) / 0.3, 2.0));
  return {14 + 70 * t + 40 * glow, 18 + 10 * t + 90 * glow, 60 + 60 * t + 110 * glow, 1.0};
}

// The ring's colour where (x, y) falls on it, or nothing.
bool Ring(double x, double y, Colour& colour) {
  const double dx = x - 0.5;
  const double dy = y - 0.5;
  const double distance = std::hypot(dx, dy);
  const double across = (distance - kRingRadius) / kTubeRadius;
  if (std::abs(across) >= 1.0) {
    return false;
  }
  // The facet's centre: its angle around the ring and across the tube, so each facet has one
  // normal and one flat shade.
  const double around = std::atan2(dy, dx);
  const double ringStep = 2 * kPi / kRingFacets;
  const double ringAngle = (std::floor(around / ringStep) + 0.5) * ringStep;
  const double tubeAngle = std::asin(across);  // -pi/2 inside to pi/2 outside
  const double tubeStep = kPi / kTubeFacets;
  const double facetAngle =
      std::clamp((std::floor(tubeAngle / tubeStep) + 0.5) * tubeStep, -kPi / 2, kPi / 2);
  const std::array<double, 3> normal = {std::sin(facetAngle) * std::cos(ringAngle),
                                        std::sin(facetAngle) * std::sin(ringAngle),
                                        std::cos(facetAngle)};
  const std::array<double, 3> light = Normalised({-0.55, -0.7, 0.9});
  const double diffuse = std::max(Dot(normal, light), 0.0);
  // Blinn's half vector between the light and a viewer straight in front.
  const std::array<double, 3> half = Normalised({light[0], light[1], light[2] + 1.0});
  const double specular = std::pow(std::max(Dot(normal, half), 0.0), 30.0);
  const double shade = 0.22 + 0.85 * diffuse;
  colour = {255 * shade + 255 * specular, 165 * shade + 230 * specular, 40 * shade + 200 * specular,
            1.0};
  return true;
}

}  // namespace

std::vector<std::uint8_t> MakeIcon(int size) {
  const int samples = size <= 32 ? 2 * kSamples : kSamples;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // Coverage-weighted sums: colour premultiplied by alpha, then divided out.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const double x = (px + (sx + 0.5) / samples) / size;
          const double y = (py + (sy + 0.5) / samples) / size;
          if (TileDistance(x, y) > 0) {
            continue;
          }
          Colour c = Background(x, y);
          Ring(x, y, c);
          r += c.r;
          g += c.g;
          b += c.b;
          a += 1.0;
        }
      }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      const double coverage = a / (samples * samples);
      if (a > 0) {
        out[0] = ToByte(r / a);
        out[1] = ToByte(g / a);
        out[2] = ToByte(b / a);
      }
      out[3] = ToByte(coverage * 255);
    }
  }
  return rgba;
}

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  if (png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode the icon: ") + image.message);
  }
  std::vector<std::uint8_t> png(length);
  if (png_image_write_to_memory(&image, png.data(), &length, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode the icon: ") + image.message);
  }
  png.resize(length);
  return png;
}

std::vector<std::uint8_t> EncodeIco() {
  using platform::AppendLe16;
  using platform::AppendLe32;
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : kIconSizes) {
    const std::vector<std::uint8_t> rgba = MakeIcon(size);
    if (size >= 128) {
      images.push_back(EncodePng(rgba, size));
      continue;
    }
    // A bitmap entry: the information header with the height of colour and mask together, the
    // colour rows bottom-up as blue, green, red, alpha, then the 1-bit mask rows (set where
    // transparent), each padded to 4 bytes.
    std::vector<std::uint8_t> dib;
    const int maskStride = (size + 31) / 32 * 4;
    const auto colourBytes = static_cast<std::uint32_t>(size * size * 4);
    const auto maskBytes = static_cast<std::uint32_t>(maskStride * size);
    AppendLe32(dib, 40);
    AppendLe32(dib, static_cast<std::uint32_t>(size));
    AppendLe32(dib, static_cast<std::uint32_t>(2 * size));
    AppendLe16(dib, 1);
    AppendLe16(dib, 32);
    AppendLe32(dib, 0);
    AppendLe32(dib, colourBytes + maskBytes);
    for (int i = 0; i < 4; ++i) {
      AppendLe32(dib, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
      }
    }
    for (int y = size - 1; y >= 0; --y) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride));
      for (int x = 0; x < size; ++x) {
        if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) {
          row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
      dib.insert(dib.end(), row.begin(), row.end());
    }
    images.push_back(std::move(dib));
  }

  std::vector<std::uint8_t> ico;
  AppendLe16(ico, 0);  // reserved
  AppendLe16(ico, 1);  // an icon, not a cursor
  AppendLe16(ico, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kIconSizes[i];
    ico.push_back(static_cast<std::uint8_t>(size % 256));  // 256 is written as 0
    ico.push_back(static_cast<std::uint8_t>(size % 256));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    AppendLe16(ico, 1);   // planes
    AppendLe16(ico, 32);  // bits per pixel
    AppendLe32(ico, static_cast<std::uint32_t>(images[i].size()));
    AppendLe32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::vector<std::uint8_t>& image : images) {
    ico.insert(ico.end(), image.begin(), image.end());
  }
  return ico;
}

void WriteIcons(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto write = [](const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw std::runtime_error("cannot write " + path.string());
    }
  };
  for (const int size : kIconSizes) {
    write(folder / ("ordinel-" + std::to_string(size) + ".png"), EncodePng(MakeIcon(size), size));
  }
  write(folder / "ordinel.ico", EncodeIco());
}

}  // namespace assets
