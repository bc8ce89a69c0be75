// The SDL host's copy of palette indices into the window's pixels, on SDL's dummy video driver:
// every pixel inside the window gets its index's colour, everything outside the rectangle is left
// alone, and rows are followed by the pitch in either direction.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/hosts/host.h"

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 400;
constexpr std::uint32_t kUntouched = 0x00123456;

class SdlPresentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(host::OpenWindow("present", 0, 0, kWindowWidth, kWindowHeight));
  }
  static void TearDownTestSuite() { host::Shutdown(); }

  void SetUp() override {
    // The host's one window is the first SDL makes.
    window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    ASSERT_GE(surface->w, kWindowWidth);
    SDL_FillRect(surface, nullptr, kUntouched);
    // Every index a different colour, with all three channels in use.
    for (std::uint32_t i = 0; i < 256; ++i) {
      palette[i] = ((i * 37U) & 255U) << 16 | ((i * 101U + 7U) & 255U) << 8 | (255U - i);
    }
  }

  std::uint32_t Pixel(int x, int y) const {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
    return row[x];
  }

  std::uint32_t Colour(std::uint8_t index) const {
    const std::uint32_t c = palette[index];
    return SDL_MapRGB(surface->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                      static_cast<Uint8>(c));
  }

  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  std::uint32_t palette[256] = {};
};

// A source of width × height indices, each depending on its position in every bit.
std::vector<std::uint8_t> Indices(int width, int height) {
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      indices[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(x * 7 + y * 13 + (x * y >> 3));
    }
  }
  return indices;
}

TEST_F(SdlPresentTest, RectanglesPlacedAndClippedToTheWindow) {
  struct Case {
    int x;
    int y;
    int width;
    int height;
  };
  // The whole window; one inside it with odd sizes; one over the top-left corner; one over the
  // bottom-right corner; one wholly outside.
  for (const Case& c : {Case{0, 0, 640, 400}, Case{3, 5, 17, 9}, Case{-5, -3, 40, 20},
                        Case{620, 390, 50, 30}, Case{700, 0, 10, 10}}) {
    SDL_FillRect(surface, nullptr, kUntouched);
    const std::vector<std::uint8_t> indices = Indices(c.width, c.height);
    host::Present(indices.data(), c.width, palette, c.x, c.y, c.width, c.height);
    for (int y = 0; y < kWindowHeight; ++y) {
      for (int x = 0; x < kWindowWidth; ++x) {
        const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        const std::uint32_t expected =
            inside ? Colour(indices[static_cast<std::size_t>(y - c.y) * c.width + (x - c.x)])
                   : kUntouched;
        ASSERT_EQ(Pixel(x, y), expected)
            << "(" << x << ", " << y << ") of rectangle at (" << c.x << ", " << c.y << ")";
      }
    }
  }
}

TEST_F(SdlPresentTest, NegativePitchWalksUpwards) {
  const std::vector<std::uint8_t> indices = Indices(640, 400);
  // The last stored row first, as a bottom-up section gives it.
  host::Present(indices.data() + 399 * 640, -640, palette, 0, 0, 640, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(Pixel(x, y), Colour(indices[static_cast<std::size_t>(399 - y) * 640 + x]))
          << "(" << x << ", " << y << ")";
    }
  }
}

// The colours of one copy are kept for the next; a palette changed in a single entry must still
// show at once.
TEST_F(SdlPresentTest, ChangedPaletteShowsAtTheNextCopy) {
  const std::vector<std::uint8_t> indices = Indices(640, 400);
  host::Present(indices.data(), 640, palette, 0, 0, 640, 400);
  const std::uint8_t changed = indices[5 * 640 + 9];
  palette[changed] ^= 0x00808080;
  host::Present(indices.data(), 640, palette, 0, 0, 640, 400);
  EXPECT_EQ(Pixel(9, 5), Colour(changed));
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(Pixel(x, y), Colour(indices[static_cast<std::size_t>(y) * 640 + x]))
          << "(" << x << ", " << y << ")";
    }
  }
}

}  // namespace
