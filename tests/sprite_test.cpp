#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "display/display_two.h"
#include "image/sprite.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_picture.h"

namespace {

constexpr SpriteKey kWhite{255, 255, 255};

// Pixel (i, j) of a test picture encodes its own place, so every drawn pixel tells which image
// pixel it came from; blue 7 keeps them all away from white. (0, 0) is pure white and (1, 0) is
// white but for a blue of 254.
void Encode(TestPicture& picture) {
  for (int j = 0; j < picture.height(); ++j) {
    for (int i = 0; i < picture.width(); ++i) {
      picture.Set(i, j, static_cast<unsigned char>(i & 255), static_cast<unsigned char>(j & 255),
                  7);
    }
  }
  if (picture.width() >= 2 && picture.height() >= 1) {
    picture.Set(0, 0, 255, 255, 255);
    picture.Set(1, 0, 255, 255, 254);
  }
}

struct SpriteCase {
  const char* name;
  int imageWidth;
  int imageHeight;
  int x;
  int y;
  int frame;
  int frameCount;
  unsigned char visible;
  bool transparent;
  SpriteKey key;
  // The destination rectangle drawn, right and bottom excluded; empty when left == right.
  int left;
  int top;
  int right;
  int bottom;
  // Destination pixels inside the rectangle left out by the key.
  int keyed;
};

const SpriteCase kCases[] = {
    {"inside", 40, 30, 10, 50, 0, 1, 1, false, kWhite, 10, 50, 50, 80, 0},
    {"y 200 draws nothing", 40, 30, 10, 200, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"y 199 draws the top row", 40, 30, 10, 199, 0, 1, 1, false, kWhite, 10, 199, 50, 200, 0},
    {"y -10 cuts ten rows", 40, 30, 10, -10, 0, 1, 1, false, kWhite, 10, 0, 50, 20, 0},
    {"y -30 draws nothing", 40, 30, 10, -30, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"x -5 starts at column 5", 40, 30, -5, 50, 0, 1, 1, false, kWhite, 0, 50, 35, 80, 0},
    {"x -40 draws nothing", 40, 30, -40, 50, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"cut at column 319", 40, 30, 300, 50, 0, 1, 1, false, kWhite, 300, 50, 320, 80, 0},
    {"x 320 draws nothing", 40, 30, 320, 50, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"larger than the frame", 400, 300, -10, -20, 0, 1, 1, false, kWhite, 0, 0, 320, 200, 0},
    {"frame 2 of 3 in 100 columns", 100, 20, 0, 0, 2, 3, 1, false, kWhite, 0, 0, 33, 20, 0},
    {"frame 0 of 3", 100, 20, 5, 5, 0, 3, 1, true, kWhite, 5, 5, 38, 25, 1},
    {"invisible", 40, 30, 10, 50, 0, 1, 0, false, kWhite, 0, 0, 0, 0, 0},
    {"empty image", 0, 0, 10, 50, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"frame past the strip", 100, 20, 0, 0, 3, 3, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"no frames", 100, 20, 0, 0, 0, 0, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"far left, far down", 40, 30, INT_MIN + 5, INT_MAX - 5, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"far right, far up", 40, 30, INT_MAX - 5, INT_MIN + 5, 0, 1, 1, false, kWhite, 0, 0, 0, 0, 0},
    {"white left out, off-white drawn", 40, 30, 0, 0, 0, 1, 1, true, kWhite, 0, 0, 40, 30, 1},
    {"key off-white", 40, 30, 0, 0, 0, 1, 1, true, SpriteKey{254, 255, 255}, 0, 0, 40, 30, 1},
    {"opaque ignores the key", 40, 30, 0, 0, 0, 1, 1, false, kWhite, 0, 0, 40, 30, 0},
    {"keyed pixel cut off", 40, 30, -1, 0, 0, 1, 1, true, kWhite, 0, 0, 39, 30, 0},
};

void PrintTo(const SpriteCase& c, std::ostream* out) {
  *out << c.name;
}

// A case's description as a test name: letters and digits, the rest underscores.
std::string CaseName(const char* description) {
  std::string name;
  for (const char* c = description; *c != '\0'; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
  }
  return name;
}

class SpriteTest : public ::testing::TestWithParam<SpriteCase> {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
  }
};

TEST_P(SpriteTest, DrawsTheClippedFrameAndLeavesKeyedPixels) {
  const SpriteCase& c = GetParam();
  TestPicture picture(c.imageWidth, c.imageHeight);
  Encode(picture);
  const std::unique_ptr<CBMPImage> image = picture.Image();
  auto display = std::make_unique<RecordingDisplay>();
  CSprite sprite;
  sprite.x = c.x;
  sprite.y = c.y;
  sprite.frame = c.frame;
  sprite.frameCount = c.frameCount;
  sprite.visible = c.visible;

  sprite.Draw(display.get(), image.get(), c.transparent, c.key);

  EXPECT_EQ(sprite.width, c.imageWidth);
  EXPECT_EQ(sprite.height, c.imageHeight);
  EXPECT_EQ(display->outOfRange, 0);
  const int frameWidth = c.frameCount > 0 ? c.imageWidth / c.frameCount : 0;
  int keyed = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const RecordedPixel& pixel = display->At(x, y);
      const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      if (!inside) {
        ASSERT_EQ(pixel.writes, 0) << "outside at " << x << ", " << y;
        continue;
      }
      if (pixel.writes == 0) {
        ++keyed;
        continue;
      }
      ASSERT_EQ(pixel.writes, 1) << "at " << x << ", " << y;
      const int i = c.frame * frameWidth + x - c.x;
      const int j = y - c.y;
      if (j == 0 && i < 2) {
        ASSERT_TRUE(pixel.Is(255, 255, i == 0 ? 255 : 254)) << "at " << x << ", " << y;
      } else {
        ASSERT_TRUE(
            pixel.Is(static_cast<unsigned char>(i & 255), static_cast<unsigned char>(j & 255), 7))
            << "at " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(keyed, c.keyed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& param) {
                           return CaseName(param.param.name);
                         });

TEST(SpriteSkip, KeyedPixelsLeaveWhatWasDrawnBefore) {
  platform::Reset();
  auto display = std::make_unique<RecordingDisplay>();
  display->Clear(10, 20, 30);
  TestPicture picture(2, 1);
  picture.Set(0, 0, 255, 255, 255);
  picture.Set(1, 0, 0, 0, 0);
  const std::unique_ptr<CBMPImage> image = picture.Image();
  CSprite sprite;
  sprite.Draw(display.get(), image.get(), true, kWhite);
  EXPECT_TRUE(display->At(0, 0).Is(10, 20, 30));
  EXPECT_TRUE(display->At(1, 0).Is(0, 0, 0));
}

// Runs of key pixels of every length up to nine, next to pixels that differ from the key in one
// byte only, at every place along a row and against the frame's right edge: exactly the pixels
// that are not the key are drawn, once each.
TEST(SpriteSkip, KeyRunsOfAnyLengthAndPlace) {
  platform::Reset();
  constexpr SpriteKey kKey{40, 50, 60};
  for (int run = 1; run <= 9; ++run) {
    for (int start = 0; start < 12; ++start) {
      for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(testing::Message()
                     << "run " << run << " from " << start << " channel " << channel);
        // 21 pixels: the key run from start, the pixels around it the key but for one byte.
        TestPicture picture(21, 1);
        for (int i = 0; i < 21; ++i) {
          const bool keyed = i >= start && i < start + run;
          const unsigned char near = keyed ? 0 : 1;
          picture.Set(i, 0, static_cast<unsigned char>(kKey.red + (channel == 0 ? near : 0)),
                      static_cast<unsigned char>(kKey.green + (channel == 1 ? near : 0)),
                      static_cast<unsigned char>(kKey.blue + (channel == 2 ? near : 0)));
        }
        const std::unique_ptr<CBMPImage> image = picture.Image();
        auto display = std::make_unique<RecordingDisplay>();
        CSprite sprite;
        // The last column lands on the frame's last one.
        sprite.x = 320 - 21;
        sprite.Draw(display.get(), image.get(), true, kKey);
        for (int i = 0; i < 21; ++i) {
          const bool keyed = i >= start && i < start + run;
          ASSERT_EQ(display->At(320 - 21 + i, 0).writes, keyed ? 0 : 1) << "pixel " << i;
        }
      }
    }
  }
}

// The program's display takes the keyed copy many pixels at a time; the plain loop, which every
// other display takes, is its oracle. Pictures of key pixels, pixels one byte away from the key
// and random ones, in runs long and short, at places that clip them on either side: the same
// pixels are drawn in the same colours, and every other byte of the frame, its unused ones
// included, stays as it was.
TEST(SpriteBlocks, TheProgramDisplayDrawsWhatThePlainLoopDraws) {
  platform::Reset();
  constexpr SpriteKey kKey{40, 50, 60};
  std::mt19937 random(20261225);
  struct Case {
    int width;
    int x;
  };
  for (const Case c :
       {Case{1, 0}, Case{16, 0}, Case{17, 0}, Case{18, 303}, Case{33, -5}, Case{48, 290},
        Case{49, 0}, Case{200, 61}, Case{320, 0}, Case{330, -9}, Case{333, -7}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.x);
    TestPicture picture(c.width, 24);
    for (int j = 0; j < picture.height(); ++j) {
      for (int i = 0; i < picture.width();) {
        const int run = 1 + static_cast<int>(random() % 40);
        const auto kind = random() % 3;
        for (int k = 0; k < run && i < picture.width(); ++k, ++i) {
          unsigned char rgb[3] = {kKey.red, kKey.green, kKey.blue};
          if (kind == 1) {
            rgb[random() % 3] ^= 1;
          } else if (kind == 2 && random() % 4 != 0) {
            for (unsigned char& byte : rgb) {
              byte = static_cast<unsigned char>(random());
            }
          }
          picture.Set(i, j, rgb[0], rgb[1], rgb[2]);
        }
      }
    }
    const std::unique_ptr<CBMPImage> image = picture.Image();
    CSprite sprite;
    sprite.x = c.x;
    sprite.y = 3;
    auto plain = std::make_unique<RecordingDisplay>();
    sprite.Draw(plain.get(), image.get(), true, kKey);
    auto program = std::make_unique<CDisplayTwo>();
    unsigned char* bytes = &program->frame[0][0][0];
    for (std::size_t i = 0; i < sizeof program->frame; ++i) {
      bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    sprite.Draw(program.get(), image.get(), true, kKey);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const RecordedPixel& want = plain->At(x, y);
        const unsigned char* got = program->frame[y][x];
        const auto offset = static_cast<std::size_t>(got - bytes);
        for (std::size_t i = 0; i < 4; ++i) {
          const bool drawn = i < 3 && want.writes > 0;
          const unsigned char expected = drawn ? std::array{want.b, want.g, want.r}[i]
                                               : static_cast<unsigned char>((offset + i) * 7 + 3);
          ASSERT_EQ(got[i], expected) << "byte " << i << " of " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
