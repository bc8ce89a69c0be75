#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "display/display_two.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
  }
};

// A window to present to, of a class that leaves every message to the default procedure.
HWND MakeWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "Test";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "Test", "", 0, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
}

// Fills the whole frame with one colour and converts it, without pacing or presenting.
void Convert(CDisplayTwo& display, unsigned char r, unsigned char g, unsigned char b) {
  display.Clear(r, g, b);
  display.Update(nullptr);
}

TEST_F(DisplayTest, WorkedPixelGivesTheFourIndicesAndTheColourEntry) {
  CDisplayTwo display;
  display.Create();
  display.Clear(0, 0, 0);
  display.PutPixel(1, 0, 120, 180, 60);
  display.Update(nullptr);
  EXPECT_EQ(display.evenRows[0][2], 99);
  EXPECT_EQ(display.evenRows[0][3], 56);
  EXPECT_EQ(display.oddRows[0][2], 62);
  EXPECT_EQ(display.oddRows[0][3], 63);
  const RGBQUAD& entry = display.bitmapInfo->bmiColors[99];
  EXPECT_EQ(entry.rgbBlue, 102);
  EXPECT_EQ(entry.rgbGreen, 204);
  EXPECT_EQ(entry.rgbRed, 153);
}

// Surface pixel (X, Y) of a logical pixel: each channel plus the threshold of the matrix row
// picked by the column (rows 0 and 1, 2 and 3 exchanged) and the matrix column picked by the row,
// cut at 255, in sixths of 255.
int ExpectedIndex(const unsigned char* pixel, int surfaceX, int surfaceY) {
  const int threshold = ditherMatrix[4 * ((surfaceX % 4) ^ 1) + (surfaceY % 4)];
  const auto level = [&](int v) { return std::min(v + threshold, 255) / 51; };
  return 36 * level(pixel[0]) + 6 * level(pixel[1]) + level(pixel[2]);
}

// Frames of random colours, and of values next to the level boundaries, converted by the tuned
// path where there is one, checked against the rule itself, surface pixel by surface pixel.
TEST_F(DisplayTest, EverySurfacePixelFollowsTheDitherRule) {
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  std::mt19937 random(1222);
  for (int picture = 0; picture < 6; ++picture) {
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        for (int channel = 0; channel < 4; ++channel) {
          const auto value = static_cast<unsigned char>(random());
          // Half the pictures near the levels 51 k, where a threshold decides.
          const int near = 51 * static_cast<int>(value % 6) - static_cast<int>(value % 49);
          display->frame[y][x][channel] =
              picture % 2 == 0 ? value : static_cast<unsigned char>(std::max(near, 0));
        }
      }
    }
    display->Convert();
    for (int y = 0; y < 400; ++y) {
      const unsigned char* row = y % 2 == 0 ? display->evenRows[y / 2] : display->oddRows[y / 2];
      for (int x = 0; x < 640; ++x) {
        const unsigned char* pixel = display->frame[y / 2][x / 2];
        ASSERT_EQ(row[x], ExpectedIndex(pixel, x, y))
            << "picture " << picture << ", surface pixel (" << x << ", " << y << ") from rgb "
            << int{pixel[2]} << "," << int{pixel[1]} << "," << int{pixel[0]};
      }
    }
  }
}

TEST_F(DisplayTest, UniformColoursGiveOneIndexEverywhere) {
  struct Case {
    unsigned char r, g, b;
    int index;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{255, 255, 255, 215}, Case{255, 0, 0, 5}}) {
    CDisplayTwo display;
    display.Create();
    Convert(display, c.r, c.g, c.b);
    for (int i = 0; i < 640 * 400; ++i) {
      ASSERT_EQ(display.surfaceBits[i], c.index) << "pixel " << i;
    }
  }
}

// The threshold of every position of the 4 × 4 pattern, found from the conversion alone: a grey
// value v reaches level 1 exactly where v + t >= 51.
TEST_F(DisplayTest, ThresholdsFollowTheSwappedMatrix) {
  const int expected[4][4] = {{39, 3, 48, 12}, {15, 27, 24, 36}, {45, 9, 42, 6}, {21, 33, 18, 30}};
  int found[4][4] = {};
  CDisplayTwo display;
  display.Create();
  for (int v = 51; v >= 0; --v) {
    Convert(display, static_cast<unsigned char>(v), static_cast<unsigned char>(v),
            static_cast<unsigned char>(v));
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        if (display.surfaceBits[640 * row + column] != 0) {
          found[row][column] = 51 - v;
        }
      }
    }
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(found[row][column], expected[row][column]) << "row " << row << " column " << column;
    }
  }
}

// How many of the 16 pattern positions give each level for one channel value.
TEST_F(DisplayTest, LevelsOfAChannelValue) {
  struct Case {
    int value;
    int levels[6];  // positions at level 0 … 5
  };
  const Case cases[] = {
      {25, {8, 8, 0, 0, 0, 0}},   {50, {0, 16, 0, 0, 0, 0}},  {128, {0, 0, 8, 8, 0, 0}},
      {204, {0, 0, 0, 0, 16, 0}}, {207, {0, 0, 0, 0, 15, 1}}, {255, {0, 0, 0, 0, 0, 16}},
  };
  CDisplayTwo display;
  display.Create();
  for (const Case& c : cases) {
    // Red alone, so the index is the red level.
    Convert(display, static_cast<unsigned char>(c.value), 0, 0);
    int levels[6] = {};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        ++levels[display.surfaceBits[640 * row + column]];
      }
    }
    for (int level = 0; level < 6; ++level) {
      EXPECT_EQ(levels[level], c.levels[level]) << "value " << c.value << " level " << level;
    }
  }
}

TEST_F(DisplayTest, GreyStaysGrey) {
  CDisplayTwo display;
  display.Create();
  for (int v = 0; v < 256; v += 7) {
    const auto grey = static_cast<unsigned char>(v);
    Convert(display, grey, grey, grey);
    for (int i = 0; i < 640 * 4; ++i) {
      const int index = display.surfaceBits[i];
      ASSERT_EQ(index % 6, (index / 6) % 6) << v;
      ASSERT_EQ(index % 6, index / 36) << v;
    }
  }
}

TEST_F(DisplayTest, ColourTableIsTheSixLevelCube) {
  CDisplayTwo display;
  for (int b = 0; b < 6; ++b) {
    for (int g = 0; g < 6; ++g) {
      for (int r = 0; r < 6; ++r) {
        const RGBQUAD& entry = display.bitmapInfo->bmiColors[36 * b + 6 * g + r];
        ASSERT_EQ(entry.rgbBlue, 51 * b);
        ASSERT_EQ(entry.rgbGreen, 51 * g);
        ASSERT_EQ(entry.rgbRed, 51 * r);
      }
    }
  }
}

TEST_F(DisplayTest, CopiesAreAtLeastTenTicksApart) {
  struct Case {
    std::uint32_t start;
    std::uint32_t pauseBeforeSecond;  // ticks spent between the two Updates
    std::uint32_t expectedGap;
  };
  const Case cases[] = {
      {1000, 0, 10},             // back to back: the second one waits
      {1000, 100, 101},          // late: no wait, the copy follows the first reading
      {0xFFFFFFFFu - 4, 0, 10},  // the counter wraps between the copies
  };
  for (const Case& c : cases) {
    platform::Reset();
    headless::Reset();
    HWND w = MakeWindow();
    headless::SetTicks(c.start);
    CDisplayTwo display;
    display.Create();
    display.Clear(0, 0, 0);
    display.Update(w);
    headless::Advance(c.pauseBeforeSecond);
    display.Update(w);
    ASSERT_EQ(headless::Frames().size(), 2u);
    EXPECT_EQ(headless::Frames()[0].tick - c.start, 10u) << "the first copy waits after Create";
    EXPECT_EQ(headless::Frames()[1].tick - headless::Frames()[0].tick, c.expectedGap);
  }
}

TEST_F(DisplayTest, PlainDisplayDrawsNothingAndCopiesItsSurface) {
  HWND w = MakeWindow();
  CDisplay display;
  display.Create();
  std::memset(display.surfaceBits, 7, 640 * 400);
  display.PutPixel(0, 0, 255, 255, 255);
  display.Clear(255, 255, 255);
  display.Update(w);
  ASSERT_EQ(headless::Frames().size(), 1u);
  const headless::Frame& frame = headless::Frames()[0];
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 400);
  for (std::uint8_t index : frame.indices) {
    ASSERT_EQ(index, 7);
  }
}

TEST_F(DisplayTest, RowTablesAddressTheTwoSurfaceRowsOfEachLogicalRow) {
  CDisplayTwo display;
  display.Create();
  for (int y = 0; y < kFrameHeight; ++y) {
    ASSERT_EQ(display.evenRows[y], display.surfaceBits + 1280 * y);
    ASSERT_EQ(display.oddRows[y], display.surfaceBits + 1280 * y + 640);
  }
}

TEST_F(DisplayTest, WithoutASurfaceItReportsAndQuitsAndNeverWritesThroughNullRows) {
  CDisplayTwo display;
  display.bitmapInfo->bmiHeader.biBitCount = 7;  // a description no section can be made from
  testing::internal::CaptureStderr();
  display.Create();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(display.surfaceBits, nullptr);
  EXPECT_EQ(display.evenRows, nullptr);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].caption, "Error");
  Convert(display, 255, 255, 255);
  MSG msg;
  ASSERT_NE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
}

}  // namespace
