/*
 * Checks how CBMPImage turns a BMP file into a 24-bit section with a table of row pointers. Each
 * test writes a picture to a temporary file or takes one from the corpus, calls Load, and compares
 * sizes, row addresses and pixel bytes. The section keeps the bottom row first in memory while the
 * row table counts from the top, and most address checks rest on that reversal. Where Load must
 * refuse a picture, the tests expect an empty image. Two tests also load the file straight through
 * LoadImageA, which separates what the system can hold from what the image accepts.
 */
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
#include "tests/support/bmp_fixture.h"

namespace {

using bmp_fixture::BmpFile;
using bmp_fixture::Bytes;
using bmp_fixture::CorpusRoot;
using bmp_fixture::Distinct;
using bmp_fixture::Picture24;
using bmp_fixture::Rows24;
using bmp_fixture::TempFile;

class BmpImageTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Reset(); }
};

// The lowest address of the section, which is the bottom row of the picture. The pointer belongs
// to the image and is of use only while the image lives.
unsigned char* Bits(const CBMPImage& image) {
  return static_cast<unsigned char*>(image.bitmapDesc.bmBits);
}

// Pixel (x, y) read through the row table as 0x00RRGGBB.
std::uint32_t Pixel(const CBMPImage& image, int x, int y) {
  // Three bytes a pixel, blue first, so this holds for loaded 24-bit images with x and y inside
  // the picture; an empty image has no row table to index.
  const unsigned char* p = image.rows[static_cast<std::size_t>(y)] + 3 * x;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// The state a failed Load must leave: no handle, zero sizes and no row table, so a loop over the
// rows does nothing.
void ExpectEmpty(const CBMPImage& image) {
  EXPECT_EQ(image.bitmap, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.rows, nullptr);
}

// Three pixels take 9 bytes, padded to 12. With two rows the bottom one lies at offset 0 and the
// top one at offset 12, so rows[0] is the higher address.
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
  // 320 pixels at 3 bytes are 960, already a multiple of four, so no padding lies between rows and
  // each next picture row starts 960 bytes lower.
  ASSERT_EQ(image.bitmapDesc.bmWidthBytes, 960);
  EXPECT_EQ(image.rows[199], Bits(image));
  for (int y = 0; y + 1 < 200; ++y) {
    ASSERT_EQ(image.rows[y + 1], image.rows[y] - 960) << y;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // A fatal check, so one misplaced row stops the test instead of reporting up to 64000
      // pixels.
      ASSERT_EQ(Pixel(image, x, y), Distinct(x, y)) << x << "," << y;
    }
  }
}

// The smallest row table: the top row is also the bottom one, so its offset is (1 - 1) * 16 = 0.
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
                        // Only the corner pixel has a colour, so a row table that starts at the
                        // wrong end reads zeros.
                        return x == 0 && y == 0 ? 0x123456u : 0u;
                      }));
  CBMPImage image;
  ASSERT_TRUE(image.Load(file.path().c_str()));
  EXPECT_EQ(image.rows[0][0], 0x56);
  EXPECT_EQ(image.rows[0][1], 0x34);
  EXPECT_EQ(image.rows[0][2], 0x12);
  // The first byte in memory belongs to pixel (0, 2), the bottom-left one, which is black.
  EXPECT_EQ(Bits(image)[0], 0);
}

TEST_F(BmpImageTest, MissingOrUnreadableFilesLeaveTheImageEmpty) {
  // Four bytes hold the signature and no complete header. With the missing name and the folder
  // this covers a file that cannot be opened, one that is too short, and a path that is no file.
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

TEST_F(BmpImageTest, EveryTwentyFourBitHeaderAndTopDownStorageLoadsWithItsRows) {
  // Core, OS/2 2.x short and long, info, V2, V3, V4 and V5 headers, each bottom-up and top-down.
  for (const std::uint32_t headerSize : {12u, 16u, 64u, 40u, 52u, 56u, 108u, 124u}) {
    for (const bool topDown : {false, true}) {
      if (topDown && headerSize == 12) {
        continue;  // the core header's sizes are unsigned
      }
      SCOPED_TRACE(testing::Message() << "header " << headerSize << (topDown ? ", top-down" : ""));
      BmpFile bmp;
      bmp.headerSize = headerSize;
      bmp.width = 5;
      // A negative height marks top-down storage; the loaded image must still report 3.
      bmp.height = topDown ? -3 : 3;
      // Rows24 writes the bottom row first; a top-down file holds the top row there.
      const auto flipped = [](int x, int y) { return Distinct(x, 2 - y); };
      // In the top-down case Rows24 asks for y = 2 first and flipped answers with Distinct(x, 0),
      // so the top row comes first in the file.
      bmp.pixels = topDown ? Rows24(5, 3, flipped) : Rows24(5, 3, Distinct);
      const TempFile file("header.bmp", bmp.Build());
      CBMPImage image;
      ASSERT_TRUE(image.Load(file.path().c_str()));
      EXPECT_EQ(image.width, 5);
      EXPECT_EQ(image.height, 3);
      EXPECT_EQ(image.bitmapDesc.bmBitsPixel, 24);
      // Five pixels take 15 bytes, padded to 16, so the top of three rows starts at 2 * 16 = 32.
      EXPECT_EQ(image.bitmapDesc.bmWidthBytes, 16);
      // Stored bottom-up either way: the last row in memory is the top of the picture.
      EXPECT_EQ(image.rows[2], Bits(image));
      EXPECT_EQ(image.rows[0], Bits(image) + 32);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
          EXPECT_EQ(Pixel(image, x, y), Distinct(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// The system holds a file at its own depth; the image addresses three bytes a pixel, so a section
// of any other depth is given back and the image stays empty, as for a missing file.
TEST_F(BmpImageTest, PicturesOfOtherDepthsLeaveTheImageEmpty) {
  auto picture = [](int depth, std::uint32_t compression, Bytes pixels, int height = 2) {
    BmpFile bmp;
    bmp.width = 2;
    bmp.height = height;
    bmp.bitsPerPixel = static_cast<std::uint32_t>(depth);
    bmp.compression = compression;
    // Depths up to 8 store palette indices and need a colour table; the four entries cover the
    // indices 0 to 3 used below.
    if (depth <= 8) {
      bmp.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    }
    bmp.pixels = std::move(pixels);
    return bmp.Build();
  };
  // The depth and stride are what the system's own section must show, not the image's. For two
  // pixels, 32 bits need 8 bytes a row and the smaller depths fit in 4 with padding.
  struct Case {
    const char* name;
    Bytes file;
    int depth;
    int stride;
  };
  const std::vector<Case> cases = {
      {"1-bit", picture(1, 0, Bytes(8, 0x40)), 1, 4},
      {"4-bit", picture(4, 0, Bytes(8, 0x13)), 4, 4},
      {"8-bit", picture(8, 0, {1, 3, 0, 0, 0, 2, 0, 0}), 8, 4},
      {"8-bit top-down", picture(8, 0, {0, 2, 0, 0, 1, 3, 0, 0}, -2), 8, 4},
      {"RLE8", picture(8, 1, {2, 1, 0, 0, 2, 3, 0, 1}), 8, 4},
      {"RLE4", picture(4, 2, {2, 0x12, 0, 0, 2, 0x30, 0, 1}), 4, 4},
      {"16-bit", picture(16, 0, Bytes(8, 0x7F)), 16, 4},
      {"32-bit", picture(32, 0, Bytes(16, 0x80)), 32, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file("depth.bmp", c.file);
    // The system itself loads the file and describes it at the file's depth.
    HANDLE section = LoadImageA(nullptr, file.path().c_str(), IMAGE_BITMAP, 0, 0,
                                LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    // Shows that the file itself is good, so the refusal by Load further down comes from the depth
    // and not from a broken picture.
    ASSERT_NE(section, nullptr);
    BITMAP description{};
    ASSERT_EQ(GetObjectA(section, sizeof(BITMAP), &description), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmBitsPixel, c.depth);
    EXPECT_EQ(description.bmWidthBytes, c.stride);
    EXPECT_EQ(description.bmWidth, 2);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_TRUE(DeleteObject(section));

    CBMPImage image;
    EXPECT_FALSE(image.Load(file.path().c_str()));
    ExpectEmpty(image);
    // ExpectEmpty does not look at the description. A pointer left here would lead into the
    // section that was given back.
    EXPECT_EQ(image.bitmapDesc.bmBits, nullptr);
  }
}

TEST_F(BmpImageTest, DestructionReleasesTheSection) {
  const TempFile file("owned.bmp", Picture24(2, 2, Distinct));
  HBITMAP handle = nullptr;
  {
    CBMPImage image;
    ASSERT_TRUE(image.Load(file.path().c_str()));
    // Copies the handle value only; the image still owns the section and gives it back at the end
    // of this scope.
    handle = image.bitmap;
    BITMAP description{};
    EXPECT_EQ(GetObjectA(handle, sizeof(BITMAP), &description), static_cast<int>(sizeof(BITMAP)));
  }
  BITMAP description{};
  // A result of 0 means the handle no longer names an object, and the failing DeleteObject
  // confirms that nothing is left to free.
  EXPECT_EQ(GetObjectA(handle, sizeof(BITMAP), &description), 0);
  EXPECT_FALSE(DeleteObject(handle));
}

// One line of the corpus index: where the picture is and the shape its section must have. The
// height is negative for top-down files, so the test compares its absolute value.
struct CorpusEntry {
  std::string folder;
  std::string file;
  int bitsPerPixel = 0;
  int width = 0;
  int height = 0;
};

// Splits each line at white space. An index that cannot be opened gives an empty list, which the
// caller must treat as an error.
std::vector<CorpusEntry> ReadIndex(const std::filesystem::path& index) {
  std::ifstream in(index);
  std::vector<CorpusEntry> entries;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CorpusEntry entry;
    std::string bytes, headerSize;
    // The byte count and header size are read just to step over their columns.
    fields >> entry.folder >> entry.file >> bytes >> headerSize >> entry.bitsPerPixel >>
        entry.width >> entry.height;
    // A blank line fills no field, so the entry has no file name and is dropped.
    if (!entry.file.empty()) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// Every file is read through the system's own calls: the section it gives, if any, must hold every
// byte its description promises, and the image must take exactly the 24-bit ones.
TEST_F(BmpImageTest, EveryCorpusFileLoadsOrIsRejectedCleanly) {
  const std::filesystem::path root = CorpusRoot();
  if (!std::filesystem::exists(root / "index.tsv")) {
    GTEST_SKIP() << "no BMP corpus at " << root
                 << " (set ORDINEL_CORPUS_DIR to the folder of public corpora)";
  }
  // Files in forms that no section holds (2-bit, JPEG, PNG, Huffman, RLE24, 64-bit) or that are
  // broken.
  const std::set<std::string> rejected = {
      "q/pal1huffmsb.bmp",   "q/pal2.bmp",       "q/pal2color.bmp",  "q/rgb24jpeg.bmp",
      "q/rgb24png.bmp",      "q/rgb24rle24.bmp", "q/rgba64.bmp",     "b/badbitcount.bmp",
      "b/badheadersize.bmp", "b/badplanes.bmp",  "b/badrle.bmp",     "b/badrle4.bmp",
      "b/badrle4bis.bmp",    "b/badrle4ter.bmp", "b/badrlebis.bmp",  "b/badrleter.bmp",
      "b/badwidth.bmp",      "b/reallybig.bmp",  "b/rletopdown.bmp", "b/shortfile.bmp",
  };
  const std::vector<CorpusEntry> entries = ReadIndex(root / "index.tsv");
  ASSERT_FALSE(entries.empty());
  std::map<std::string, std::pair<int, int>> counts;  // folder: loaded, rejected
  int images = 0;
  for (const CorpusEntry& entry : entries) {
    const std::string name = entry.folder + "/" + entry.file;
    const std::string path = (root / name).string();
    SCOPED_TRACE(name);
    HANDLE section = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    // Works both ways: a listed file that loads fails the test, and so does an unlisted one that
    // does not.
    EXPECT_EQ(section != nullptr, rejected.count(name) == 0);
    CBMPImage image;
    const bool loaded = image.Load(path.c_str());
    // Without a section there is nothing to describe or delete, so the loop moves on before
    // GetObjectA.
    if (section == nullptr) {
      EXPECT_FALSE(loaded);
      ExpectEmpty(image);
      ++counts[entry.folder].second;
      continue;
    }
    ++counts[entry.folder].first;
    BITMAP description{};
    ASSERT_EQ(GetObjectA(section, sizeof(BITMAP), &description), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, entry.width);
    EXPECT_EQ(description.bmHeight, std::abs(entry.height));
    EXPECT_EQ(description.bmBitsPixel, entry.bitsPerPixel);
    // Bits rounded up to whole 32-bit words, in bytes: 5 pixels at 24 bits give (120 + 31) / 32 *
    // 4 = 16.
    EXPECT_EQ(description.bmWidthBytes, (entry.width * entry.bitsPerPixel + 31) / 32 * 4);
    // Every byte the rows promise is read; under the address sanitizer a short section would fault.
    const auto* bits = static_cast<const unsigned char*>(description.bmBits);
    unsigned total = 0;
    // The cast comes before the product, so a large picture's byte count is formed in pointer
    // width.
    for (std::ptrdiff_t i = 0;
         i < static_cast<std::ptrdiff_t>(description.bmWidthBytes) * description.bmHeight; ++i) {
      total += bits[i];
    }
    EXPECT_TRUE(total > 0 || name == "q/pal1p1.bmp");  // one colour: every index is 0
    // This section is the test's own and separate from the image's, so deleting it does not touch
    // the rows read below.
    EXPECT_TRUE(DeleteObject(section));

    EXPECT_EQ(loaded, entry.bitsPerPixel == 24);
    if (!loaded) {
      ExpectEmpty(image);
      continue;
    }
    ++images;
    EXPECT_EQ(image.width, entry.width);
    EXPECT_EQ(image.height, std::abs(entry.height));
    total = 0;
    for (int y = 0; y < image.height; ++y) {
      // Stops at the last pixel byte of the row and leaves the padding out of the sum.
      for (int i = 0; i < 3 * image.width; ++i) {
        total += image.rows[y][i];
      }
    }
    EXPECT_GT(total, 0u);
  }
  for (const auto& [folder, count] : counts) {
    std::cout << folder << ": " << count.first << " loaded, " << count.second << " rejected\n";
  }
  std::cout << images << " taken as 24-bit images\n";
}

}  // namespace
