#include "tools/make_assets/games.h"
#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/make_assets/distance.h"

namespace assets {
namespace {

constexpr int kWidth = kFrameWidth;
constexpr int kHeight = 100;
// Nothing thinner than this survives, so no shape breaks up when a face squeezes it.
constexpr int kMinimumWidth = 4;

// A row of chevrons between rows top and top + 14, pointing right or left, one every 36 pixels.
double Chevrons(double x, double y, double top, bool right) {
  double best = -1e9;
  for (int i = -1; i < 10; ++i) {
    const double cx = 16 + i * 36.0;
    const double tip = right ? cx + 6 : cx - 6;
    best = std::max(best, Capsule(x, y, cx, top + 3, tip, top + 7, 3.0));
    best = std::max(best, Capsule(x, y, tip, top + 7, cx, top + 11, 3.0));
  }
  return best;
}

// Keeps only the pixels that some size x size square of set pixels covers.
std::vector<bool> OpenSquare(const std::vector<bool>& mask, int size) {
  auto set = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight &&
           mask[static_cast<std::size_t>(y * kWidth + x)];
  };
  std::vector<bool> corner(mask.size());  // a full square has its top-left corner here
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool full = true;
      for (int j = 0; j < size && full; ++j) {
        for (int i = 0; i < size && full; ++i) {
          full = set(x + i, y + j);
        }
      }
      corner[static_cast<std::size_t>(y * kWidth + x)] = full;
    }
  }
  std::vector<bool> opened(mask.size());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!corner[static_cast<std::size_t>(y * kWidth + x)]) {
        continue;
      }
      for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
          opened[static_cast<std::size_t>((y + j) * kWidth + x + i)] = true;
        }
      }
    }
  }
  return opened;
}

}  // namespace

Picture MakeGames(const Font& font) {
  // Capitals 38 rows tall, as wide as the stencil allows.
  constexpr double kCapRows = 38;
  const double capPerSize = font.CapHeight(100) / 100.0;
  const int sizeY = static_cast<int>(std::lround(kCapRows / capPerSize));
  const int size = font.FitSize("ORDINEL", 300, sizeY, 6, 1.0);
  const double stretch = static_cast<double>(sizeY) / size;
  const TextLine name{"ORDINEL", size, 160, 50 + kCapRows / 2, 6, stretch};
  const Field letters = TextDistance(font, kWidth, kHeight, &name, 1);

  // The bar shows through all of the stencil but the shapes cut out of it: the name and two rows
  // of chevrons ride on the turning faces as dark shapes, and the faces stay bright.
  std::vector<bool> cut(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const bool chevron = Chevrons(px, py, 8.5, true) > 0 || Chevrons(px, py, 76.5, false) > 0;
      cut[static_cast<std::size_t>(y * kWidth + x)] = chevron || letters.at(x, y) > 0;
    }
  }
  cut = OpenSquare(cut, kMinimumWidth);
  std::vector<bool> mask(cut.size());
  for (std::size_t i = 0; i < cut.size(); ++i) {
    mask[i] = !cut[i];
  }
  mask = OpenSquare(mask, kMinimumWidth);

  Picture picture(kWidth, kHeight, {255, 255, 255});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (mask[static_cast<std::size_t>(y * kWidth + x)]) {
        picture.at(x, y) = {0, 0, 0};
      }
    }
  }
  return picture;
}

}  // namespace assets
