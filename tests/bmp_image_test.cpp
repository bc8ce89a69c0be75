#include "image/bmp_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/bmp_fixture.h"

namespace {

using bmp_fixture::BmpFile;
using bmp_fixture::Bytes;
using bmp_fixture::CorpusRoot;
using bmp_fixture::Distinct;
using bmp_fixture::Picture24;
using bmp_fixture::TempFile;

class BmpImageTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Reset(); }
};

unsigned char* Bits(const CBMPImage& image) {
  return static_cast<unsigned char*>(image.bitmapDesc.bmBits);
}

// Pixel (x, y) read through the row table as 0x00RRGGBB.
std::uint32_t Pixel(const CBMPImage& image, int x, int y) {
  const unsigned char* p = image.rows[static_cast<std::size_t>(y)] + 3 * x;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

void ExpectEmpty(const CBMPImage& image) {
  EXPECT_EQ(image.bitmap, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.rows, nullptr);
}

TEST_F(BmpImageTest, ThreeWideRowsArePaddedAndAddressedFromTheTop) {
  const TempFile file("three.bmp", Picture24(3, 2, Distinct));
  CBMPImage image;
  ASSERT_TRUE(image.Load(file.path().c_str()));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bitmapDesc.bmWidth, 3);
  EXPECT_EQ(image.bitmapDesc.bmHeight, 2);
  EXPECT_EQ(image.bitmapDesc.bmWidthBytes, 12);
  EXPECT_EQ(image.bitmapDesc.bmBitsPixel, 24);
  ASSERT_NE(Bits(image), nullptr);
  EXPECT_EQ(image.rows[0], Bits(image) + 12);
  EXPECT_EQ(image.rows[1], Bits(image));
  // Pixel (2, 0): bytes 18 to 20 of the section, blue first.
  const std::uint32_t colour = Distinct(2, 0);
  EXPECT_EQ(Bits(image)[18], colour & 0xFF);
  EXPECT_EQ(Bits(image)[19], (colour >> 8) & 0xFF);
  EXPECT_EQ(Bits(image)[20], colour >> 16);
  EXPECT_EQ(Pixel(image, 2, 0), colour);
}

TEST_F(BmpImageTest, FullWidthRowsAreContiguousAndEveryPixelIsInPlace) {
  const TempFile file("wide.bmp", Picture24(320, 200, Distinct));
  CBMPImage image;
  ASSERT_TRUE(image.Load(file.path().c_str()));
  ASSERT_EQ(image.bitmapDesc.bmWidthBytes, 960);
  EXPECT_EQ(image.rows[199], Bits(image));
  for (int y = 0; y + 1 < 200; ++y) {
    ASSERT_EQ(image.rows[y + 1], image.rows[y] - 960) << y;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(image, x, y), Distinct(x, y)) << x << "," << y;
    }
  }
}

TEST_F(BmpImageTest, OneRowStartsAtTheBits) {
  const TempFile file("row.bmp", Picture24(5, 1, Distinct));
  CBMPImage image;
  ASSERT_TRUE(image.Load(file.path().c_str()));
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.rows[0], Bits(image));
  EXPECT_EQ(Pixel(image, 4, 0), Distinct(4, 0));
}

TEST_F(BmpImageTest, TopLeftPixelOfThePictureIsTheStartOfRowZero) {
  // The file stores the bottom row first, so the top-left pixel is near the end of the file.
  const TempFile file("corner.bmp", Picture24(4, 3, [](int x, int y) {
                        return x == 0 && y == 0 ? 0x123456u : 0u;
                      }));
  CBMPImage image;
  ASSERT_TRUE(image.Load(file.path().c_str()));
  EXPECT_EQ(image.rows[0][0], 0x56);
  EXPECT_EQ(image.rows[0][1], 0x34);
  EXPECT_EQ(image.rows[0][2], 0x12);
  EXPECT_EQ(Bits(image)[0], 0);
}

TEST_F(BmpImageTest, MissingOrUnreadableFilesLeaveTheImageEmpty) {
  const TempFile truncated("cut.bmp", Bytes{'B', 'M', 0, 0});
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (const std::string& name :
       {std::string("no-such-picture.bmp"), truncated.path(), folder.string()}) {
    SCOPED_TRACE(name);
    CBMPImage image;
    EXPECT_FALSE(image.Load(name.c_str()));
    ExpectEmpty(image);
  }
}

TEST_F(BmpImageTest, OtherFormsArriveAsTwentyFourBitRowsFromTheTop) {
  // A 2 x 2 picture, red over green on the left and blue over white on the right.
  BmpFile palette;
  palette.width = 2;
  palette.height = 2;
  palette.bitsPerPixel = 8;
  palette.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  palette.pixels = {1, 3, 0, 0, 0, 2, 0, 0};  // bottom row first
  BmpFile topDown = palette;
  topDown.height = -2;
  topDown.pixels = {0, 2, 0, 0, 1, 3, 0, 0};
  for (const auto& [name, bmp] : {std::pair{"8-bit", palette}, std::pair{"top-down", topDown}}) {
    SCOPED_TRACE(name);
    const TempFile file("form.bmp", bmp.Build());
    CBMPImage image;
    ASSERT_TRUE(image.Load(file.path().c_str()));
    EXPECT_EQ(image.bitmapDesc.bmBitsPixel, 24);
    EXPECT_GE(image.bitmapDesc.bmWidthBytes, 3 * image.width);
    EXPECT_EQ(Pixel(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 1, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(image, 0, 1), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 1, 1), 0xFFFFFFu);
  }
}

TEST_F(BmpImageTest, DestructionReleasesTheSection) {
  const TempFile file("owned.bmp", Picture24(2, 2, Distinct));
  HBITMAP handle = nullptr;
  {
    CBMPImage image;
    ASSERT_TRUE(image.Load(file.path().c_str()));
    handle = image.bitmap;
    BITMAP description{};
    EXPECT_EQ(GetObjectA(handle, sizeof(BITMAP), &description), static_cast<int>(sizeof(BITMAP)));
  }
  BITMAP description{};
  EXPECT_EQ(GetObjectA(handle, sizeof(BITMAP), &description), 0);
  EXPECT_FALSE(DeleteObject(handle));
}

struct CorpusEntry {
  std::string folder;
  std::string file;
  int width = 0;
  int height = 0;
};

std::vector<CorpusEntry> ReadIndex(const std::filesystem::path& index) {
  std::ifstream in(index);
  std::vector<CorpusEntry> entries;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CorpusEntry entry;
    std::string bytes, headerSize, bitsPerPixel;
    fields >> entry.folder >> entry.file >> bytes >> headerSize >> bitsPerPixel >> entry.width >>
        entry.height;
    if (!entry.file.empty()) {
      entries.push_back(entry);
    }
  }
  return entries;
}

TEST_F(BmpImageTest, EveryCorpusFileLoadsOrIsRejectedCleanly) {
  const std::filesystem::path root = CorpusRoot();
  if (!std::filesystem::exists(root / "index.tsv")) {
    GTEST_SKIP() << "no BMP corpus at " << root << " (it sits beside the source tree in CI)";
  }
  // Files in forms that are not converted (JPEG, PNG, Huffman, RLE24, 64-bit) or that are broken.
  const std::set<std::string> rejected = {
      "q/pal1huffmsb.bmp", "q/rgb24jpeg.bmp",   "q/rgb24png.bmp",      "q/rgb24rle24.bmp",
      "q/rgba64.bmp",      "b/badbitcount.bmp", "b/badheadersize.bmp", "b/badplanes.bmp",
      "b/badrle.bmp",      "b/badrle4.bmp",     "b/badrle4bis.bmp",    "b/badrle4ter.bmp",
      "b/badrlebis.bmp",   "b/badrleter.bmp",   "b/badwidth.bmp",      "b/reallybig.bmp",
      "b/rletopdown.bmp",  "b/shortfile.bmp",
  };
  const std::vector<CorpusEntry> entries = ReadIndex(root / "index.tsv");
  ASSERT_FALSE(entries.empty());
  std::map<std::string, std::pair<int, int>> counts;  // folder: loaded, rejected
  for (const CorpusEntry& entry : entries) {
    const std::string name = entry.folder + "/" + entry.file;
    SCOPED_TRACE(name);
    CBMPImage image;
    const bool loaded = image.Load((root / name).string().c_str());
    EXPECT_EQ(loaded, rejected.count(name) == 0);
    if (!loaded) {
      ExpectEmpty(image);
      ++counts[entry.folder].second;
      continue;
    }
    ++counts[entry.folder].first;
    EXPECT_EQ(image.width, entry.width);
    EXPECT_EQ(image.height, std::abs(entry.height));
    EXPECT_EQ(image.bitmapDesc.bmBitsPixel, 24);
    // Every byte the rows promise is read; under the address sanitizer a short row would fault.
    unsigned total = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int i = 0; i < 3 * image.width; ++i) {
        total += image.rows[y][i];
      }
    }
    EXPECT_GT(total, 0u);
  }
  for (const auto& [folder, count] : counts) {
    std::cout << folder << ": " << count.first << " loaded, " << count.second << " rejected\n";
  }
}

}  // namespace
