#include <gtest/gtest.h>

#include <cstring>

#include "display/display_two.h"
#include "platform/headless_host.h"
#include "platform/testing.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
  }
};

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

}  // namespace
