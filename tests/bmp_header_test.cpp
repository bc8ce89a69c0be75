// The header checks the Windows build applies before the system's loader sees a picture. That
// loader reads whatever the headers promise, so every promise must be checked here, the size of
// the pixel data above all: the reader behind the Linux loader has checks of its own behind these.
#include "platform/formats/bmp_header.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/bmp_fixture.h"

namespace {

using bmp_fixture::BmpFile;
using bmp_fixture::Bytes;
using platform::BmpFileIsWhole;
using platform::ReadBmpHeader;

Bytes Cut(const Bytes& file, std::size_t size) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(BmpHeaderTest, AcceptsAWholePictureAndNoShorterCutOfIt) {
  const Bytes file = bmp_fixture::Picture24(5, 3, bmp_fixture::Distinct);
  ASSERT_TRUE(ReadBmpHeader(file).has_value());
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(ReadBmpHeader(Cut(file, size)).has_value()) << "cut to " << size << " bytes";
  }
}

TEST(BmpHeaderTest, RunLengthDataMustHoldItsStatedSize) {
  BmpFile rle;
  rle.width = 4;
  rle.height = 1;
  rle.bitsPerPixel = 8;
  rle.compression = 1;  // BI_RLE8
  rle.palette = {0x000000, 0xFFFFFF};
  rle.pixels = {4, 1, 0, 1};  // four pixels of index 1, end of bitmap
  ASSERT_TRUE(ReadBmpHeader(rle.Build()).has_value());
  rle.imageSize = 6;
  EXPECT_FALSE(ReadBmpHeader(rle.Build()).has_value());
  // Without a stated size the header says nothing about the data's length.
  rle.imageSize = 0;
  EXPECT_TRUE(ReadBmpHeader(rle.Build()).has_value());
}

TEST(BmpHeaderTest, FileCheckReadsTheFileItself) {
  const Bytes whole = bmp_fixture::Picture24(5, 3, bmp_fixture::Distinct);
  const bmp_fixture::TempFile good("whole.bmp", whole);
  const bmp_fixture::TempFile cut("cut.bmp", Cut(whole, whole.size() - 1));
  EXPECT_TRUE(BmpFileIsWhole(good.path().c_str()));
  EXPECT_FALSE(BmpFileIsWhole(cut.path().c_str()));
  EXPECT_FALSE(BmpFileIsWhole((good.path() + ".missing").c_str()));
  EXPECT_FALSE(BmpFileIsWhole(std::filesystem::temp_directory_path().string().c_str()));
  EXPECT_FALSE(BmpFileIsWhole(nullptr));
}

}  // namespace
