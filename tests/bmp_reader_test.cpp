#include "platform/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/bmp_fixture.h"

namespace {

using bmp_fixture::BmpFile;
using bmp_fixture::Bytes;
using bmp_fixture::CorpusRoot;
using bmp_fixture::Distinct;
using bmp_fixture::Put16;
using bmp_fixture::Put32;
using bmp_fixture::Rows24;
using platform::DibSection;
using platform::ReadBmp;

// What every section handed out looks like: 24 bits, bottom-up, rows padded to four bytes.
void ExpectProgramForm(const DibSection& section) {
  EXPECT_EQ(section.bitsPerPixel, 24);
  EXPECT_FALSE(section.topDown);
  EXPECT_EQ(section.stride, (3 * section.width + 3) / 4 * 4);
  EXPECT_EQ(section.bits.size(), static_cast<std::size_t>(section.stride) * section.height);
}

// Pixel (x, y) counted from the top left, as 0x00RRGGBB.
std::uint32_t Pixel(const DibSection& section, int x, int y) {
  const std::uint8_t* p = section.bits.data() +
                          static_cast<std::ptrdiff_t>(section.height - 1 - y) * section.stride +
                          3 * x;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

BmpFile Plain(int width, int height) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.pixels = Rows24(width, std::abs(height), Distinct);
  return file;
}

BmpFile Rle(int width, int height, int bitsPerPixel, Bytes data) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.bitsPerPixel = static_cast<std::uint32_t>(bitsPerPixel);
  file.compression = bitsPerPixel == 8 ? 1 : 2;
  file.palette = {0x000010, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  file.pixels = std::move(data);
  return file;
}

BmpFile Masked(int bitsPerPixel, std::vector<std::uint32_t> masks, std::uint32_t pixel) {
  BmpFile file;
  file.bitsPerPixel = static_cast<std::uint32_t>(bitsPerPixel);
  file.compression = 3;
  file.masks = std::move(masks);
  Put32(file.pixels, pixel);  // one pixel, its row padded to four bytes
  return file;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Patch32(Bytes bytes, std::size_t offset, std::uint32_t value) {
  Bytes field;
  Put32(field, value);
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}

template <typename Change>
Bytes Build(BmpFile file, Change change) {
  change(file);
  return file.Build();
}

Bytes PngSignature() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  Put32(png, 0x40000000);
  Put32(png, 0x40000000);
  png.resize(64, 0);
  return png;
}

struct HeaderCase {
  const char* name;
  Bytes file;
  bool loads;
  int width = 0;
  int height = 0;
};

std::vector<HeaderCase> HeaderCases() {
  const Bytes good = Plain(2, 2).Build();
  const std::uint32_t end = static_cast<std::uint32_t>(good.size());
  const Bytes endOfBitmap = {0, 1};
  return {
      {"complete 2 x 2 file", good, true, 2, 2},
      {"empty file", {}, false},
      {"signature only", {'B', 'M'}, false},
      {"file header only", Cut(good, 14), false},
      {"info header cut short", Cut(good, 30), false},
      {"pixels one byte short", Cut(good, good.size() - 1), false},
      {"other signature", Patch32(good, 0, 0x00004142), false},
      {"PNG file under a bmp name", PngSignature(), false},
      {"pixel offset past the end", Patch32(good, 10, end + 1), false},
      {"pixel offset at the end", Patch32(good, 10, end), false},
      {"pixel offset inside the headers", Patch32(good, 10, 20), false},
      {"header size 0", Patch32(good, 14, 0), false},
      {"unknown header size 66", Patch32(good, 14, 66), false},
      {"header larger than the file",
       Cut(Build(Plain(2, 2), [](BmpFile& f) { f.headerSize = 124; }), 80), false},
      {"zero width", Build(Plain(2, 2), [](BmpFile& f) { f.width = 0; }), false},
      {"zero height", Build(Plain(2, 2), [](BmpFile& f) { f.height = 0; }), false},
      {"negative width", Build(Plain(2, 2), [](BmpFile& f) { f.width = -2; }), false},
      {"most negative height",
       Build(Plain(2, 2), [](BmpFile& f) { f.height = std::numeric_limits<std::int32_t>::min(); }),
       false},
      {"width times height overflows",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.width = std::numeric_limits<std::int32_t>::max();
               f.height = std::numeric_limits<std::int32_t>::max();
             }),
       false},
      {"core header zero width",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.headerSize = 12;
               f.width = 0;
             }),
       false},
      {"planes 0", Build(Plain(2, 2), [](BmpFile& f) { f.planes = 0; }), false},
      {"planes 2", Build(Plain(2, 2), [](BmpFile& f) { f.planes = 2; }), false},
      {"bit count 0", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 0; }), false},
      {"bit count 3", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 3; }), false},
      {"bit count 64", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 64; }), false},
      {"bit count 30000", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 30000; }), false},
      {"JPEG payload",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.bitsPerPixel = 0;
               f.compression = 4;
             }),
       false},
      {"PNG payload",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.bitsPerPixel = 0;
               f.compression = 5;
             }),
       false},
      {"unknown compression 7", Build(Plain(2, 2), [](BmpFile& f) { f.compression = 7; }), false},
      {"RLE8 at 24 bits", Build(Plain(2, 2), [](BmpFile& f) { f.compression = 1; }), false},
      {"RLE4 at 8 bits", Build(Rle(2, 1, 8, {2, 1, 0, 1}), [](BmpFile& f) { f.compression = 2; }),
       false},
      {"bit fields at 24 bits",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.compression = 3;
               f.masks = {0xFF0000, 0xFF00, 0xFF};
             }),
       false},
      {"OS/2 Huffman",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.headerSize = 64;
               f.bitsPerPixel = 1;
               f.compression = 3;
             }),
       false},
      {"OS/2 RLE24",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               f.headerSize = 64;
               f.compression = 4;
             }),
       false},
      {"width over the side limit", Rle(40000, 1, 8, endOfBitmap).Build(), false},
      {"section over the memory limit", Rle(20000, 20000, 8, endOfBitmap).Build(), false},
      {"large section within the limits", Rle(2048, 2048, 8, endOfBitmap).Build(), true, 2048,
       2048},
      {"RLE stored top-down", Rle(2, -1, 8, {2, 1, 0, 1}).Build(), false},
      {"RLE run past the row end", Rle(4, 1, 8, {5, 1, 0, 1}).Build(), false},
      {"RLE literal past the row end", Rle(2, 1, 8, {0, 3, 1, 2, 3, 0, 0, 1}).Build(), false},
      {"RLE write above the top row", Rle(2, 1, 8, {0, 0, 2, 1, 0, 1}).Build(), false},
      {"RLE delta past the top", Rle(2, 2, 8, {0, 2, 0, 5, 0, 1}).Build(), false},
      {"RLE delta past the right edge", Rle(2, 2, 8, {0, 2, 3, 0, 0, 1}).Build(), false},
      {"RLE delta cut off", Rle(2, 2, 8, {0, 2, 1}).Build(), false},
      {"RLE delta cut off by the stated size",
       Build(Rle(2, 1, 8, {0, 2, 0, 1}), [](BmpFile& f) { f.imageSize = 3; }), false},
      {"RLE literal cut off", Rle(4, 1, 8, {0, 4, 1, 2}).Build(), false},
      {"RLE ends with rows missing", Rle(2, 2, 8, {2, 1, 0, 0}).Build(), false},
      {"RLE ends after the last row", Rle(2, 2, 8, {2, 1, 0, 0, 2, 2, 0, 0}).Build(), true, 2, 2},
      {"RLE end of line past the last row", Rle(2, 1, 8, {2, 1, 0, 0, 0, 0, 0, 1}).Build(), false},
      {"RLE stated size larger than the file",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}), [](BmpFile& f) { f.imageSize = 1000; }), false},
      {"RLE stated size cuts off the end mark",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}), [](BmpFile& f) { f.imageSize = 2; }), false},
      {"RLE bytes after the stated size",
       Build(Rle(2, 1, 8, {2, 1, 0, 0, 9, 9}), [](BmpFile& f) { f.imageSize = 4; }), true, 2, 1},
      {"RLE bytes after the last row without a stated size",
       Build(Rle(2, 1, 8, {2, 1, 0, 0, 9, 9}), [](BmpFile& f) { f.imageSize = 0; }), false},
      {"overlapping masks", Masked(16, {0xF800, 0x0FE0, 0x001F}, 0).Build(), false},
      {"broken mask", Masked(16, {0x7C00, 0x03E0, 0x0015}, 0).Build(), false},
      {"mask outside a 16-bit pixel", Masked(16, {0x30000, 0x03E0, 0x001F}, 0).Build(), false},
      {"masks cut off by the end of the file",
       Cut(Masked(16, {0x7C00, 0x03E0, 0x001F}, 0).Build(), 60), false},
      {"zero blue mask", Masked(16, {0xFF00, 0x00FF, 0}, 0).Build(), true, 1, 1},
      {"wrong file size field", Patch32(good, 2, 7), true, 2, 2},
      {"wrong image size field", Build(Plain(2, 2), [](BmpFile& f) { f.imageSize = 99999; }), true,
       2, 2},
      {"colour count far too large",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}),
             [](BmpFile& f) {
               f.compression = 0;
               f.pixels = {1, 2, 0, 0};
               f.coloursUsed = 0x12341234;
             }),
       true, 2, 1},
  };
}

TEST(BmpReaderHeaders, EachMalformedOrUnusualHeaderGivesItsOutcome) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    const std::optional<DibSection> section = ReadBmp(c.file);
    ASSERT_EQ(section.has_value(), c.loads);
    if (section) {
      EXPECT_EQ(section->width, c.width);
      EXPECT_EQ(section->height, c.height);
      ExpectProgramForm(*section);
    }
  }
}

TEST(BmpReaderHeaders, EveryCutOfAGoodFileShortOfTheWholeIsRejected) {
  for (const Bytes& file :
       {Plain(5, 3).Build(), Rle(3, 2, 8, {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}).Build()}) {
    for (std::size_t size = 0; size < file.size(); ++size) {
      SCOPED_TRACE(size);
      EXPECT_FALSE(ReadBmp(Cut(file, size)).has_value());
    }
    EXPECT_TRUE(ReadBmp(file).has_value());
  }
}

// Corrupts header and early pixel bytes of small files of every accepted form. Whatever comes back
// must be a whole section in the program's form; the address sanitizer watches the reads.
TEST(BmpReaderHeaders, RandomCorruptionsNeverGiveABrokenSection) {
  BmpFile palette = Rle(7, 3, 8, {});
  palette.compression = 0;
  palette.pixels = Bytes(24, 2);
  BmpFile core = palette;
  core.headerSize = 12;
  BmpFile v5 = Masked(32, {0xFF0000, 0xFF00, 0xFF}, 0x00123456);
  v5.headerSize = 124;
  const std::vector<Bytes> seeds = {
      Plain(5, 3).Build(),
      palette.Build(),
      core.Build(),
      Rle(6, 3, 8, {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 2, 2, 0, 2, 1, 1, 3, 3, 0, 1}).Build(),
      Rle(7, 1, 4, {3, 0x12, 0, 3, 0x34, 0x20, 0, 1}).Build(),
      Masked(16, {0xF800, 0x07E0, 0x001F}, 0x1234).Build(),
      v5.Build(),
  };
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    Bytes file = seeds[static_cast<std::size_t>(round) % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      file[random() % std::min<std::size_t>(file.size(), 90)] = static_cast<std::uint8_t>(random());
    }
    if (random() % 8 == 0) {
      file.resize(random() % file.size());
    }
    const std::optional<DibSection> section = ReadBmp(file);
    if (section) {
      SCOPED_TRACE(round);
      ASSERT_GT(section->width, 0);
      ASSERT_GT(section->height, 0);
      ExpectProgramForm(*section);
      unsigned total = 0;
      for (const std::uint8_t byte : section->bits) {
        total += byte;
      }
      EXPECT_LE(total, 255u * section->bits.size());
    }
  }
}

TEST(BmpReaderTrueColour, TwentyFourBitRowsAreKeptAsStored) {
  const BmpFile file = Plain(3, 2);
  const std::optional<DibSection> section = ReadBmp(file.Build());
  ASSERT_TRUE(section);
  ExpectProgramForm(*section);
  EXPECT_EQ(section->stride, 12);
  EXPECT_EQ(section->bits, file.pixels);
}

TEST(BmpReaderTrueColour, TopDownRowsAreTurnedBottomUp) {
  for (const int width : {1, 3, 4, 7}) {
    SCOPED_TRACE(width);
    const BmpFile bottomUp = Plain(width, 5);
    BmpFile topDown = bottomUp;
    topDown.height = -5;
    topDown.pixels.clear();
    const int stride = (3 * width + 3) / 4 * 4;
    for (int row = 4; row >= 0; --row) {
      const auto begin = bottomUp.pixels.begin() + row * stride;
      topDown.pixels.insert(topDown.pixels.end(), begin, begin + stride);
    }
    const std::optional<DibSection> expected = ReadBmp(bottomUp.Build());
    const std::optional<DibSection> actual = ReadBmp(topDown.Build());
    ASSERT_TRUE(expected && actual);
    ExpectProgramForm(*actual);
    EXPECT_EQ(actual->bits, expected->bits);
  }
}

TEST(BmpReaderTrueColour, EveryHeaderVersionGivesTheSamePicture) {
  const std::optional<DibSection> expected = ReadBmp(Plain(5, 3).Build());
  ASSERT_TRUE(expected);
  for (const std::uint32_t headerSize : {12u, 16u, 52u, 56u, 64u, 108u, 124u}) {
    SCOPED_TRACE(headerSize);
    BmpFile file = Plain(5, 3);
    file.headerSize = headerSize;
    const std::optional<DibSection> section = ReadBmp(file.Build());
    ASSERT_TRUE(section);
    EXPECT_EQ(section->bits, expected->bits);
  }
}

// Packs palette indices into rows the way the file stores them: leftmost pixel in the high bits,
// bottom row first, rows padded to four bytes.
Bytes PackIndices(int width, int height, int depth, const std::function<int(int, int)>& index) {
  const int stride = (width * depth + 31) / 32 * 4;
  Bytes rows(static_cast<std::size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const int bit = x * depth;
      const int shift = 8 - depth - bit % 8;
      row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (index(x, y) << shift));
    }
  }
  return rows;
}

TEST(BmpReaderPalette, EveryPaletteDepthIsLookedUp) {
  constexpr int kWidth = 11;  // crosses byte boundaries at every depth
  constexpr int kHeight = 3;
  for (const int depth : {1, 2, 4, 8}) {
    for (const std::uint32_t headerSize : {40u, 12u}) {
      SCOPED_TRACE(testing::Message() << depth << " bits, header " << headerSize);
      const int colours = 1 << depth;
      BmpFile file;
      file.headerSize = headerSize;
      file.width = kWidth;
      file.height = kHeight;
      file.bitsPerPixel = static_cast<std::uint32_t>(depth);
      for (int i = 0; i < colours; ++i) {
        file.palette.push_back(0x010203u * static_cast<std::uint32_t>(i + 1) ^ 0x800000u);
      }
      auto index = [colours](int x, int y) { return (x + 2 * y) % colours; };
      file.pixels = PackIndices(kWidth, kHeight, depth, index);
      const std::optional<DibSection> section = ReadBmp(file.Build());
      ASSERT_TRUE(section);
      ExpectProgramForm(*section);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          ASSERT_EQ(Pixel(*section, x, y), file.palette[static_cast<std::size_t>(index(x, y))])
              << x << "," << y;
        }
      }
    }
  }
}

TEST(BmpReaderPalette, IndicesPastTheColourTableAreBlack) {
  BmpFile file;
  file.width = 3;
  file.bitsPerPixel = 8;
  file.coloursUsed = 2;
  file.palette = {0x112233, 0x445566};
  file.pixels = {0, 1, 200, 0};
  const std::optional<DibSection> section = ReadBmp(file.Build());
  ASSERT_TRUE(section);
  EXPECT_EQ(Pixel(*section, 0, 0), 0x112233u);
  EXPECT_EQ(Pixel(*section, 1, 0), 0x445566u);
  EXPECT_EQ(Pixel(*section, 2, 0), 0u);
}

TEST(BmpReaderPalette, TheTableEndsWhereThePixelsBegin) {
  // The core header has no colour count: a short table ends at the pixel offset, and the pixel
  // bytes are not read as colours.
  BmpFile file;
  file.headerSize = 12;
  file.width = 2;
  file.bitsPerPixel = 8;
  file.palette = {0x112233, 0x445566};
  file.pixels = {1, 2, 0, 0};
  const std::optional<DibSection> section = ReadBmp(file.Build());
  ASSERT_TRUE(section);
  EXPECT_EQ(Pixel(*section, 0, 0), 0x445566u);
  EXPECT_EQ(Pixel(*section, 1, 0), 0u);
}

struct DirectCase {
  const char* name;
  Bytes file;
  std::uint32_t colour;
};

Bytes Unmasked(int bitsPerPixel, std::uint32_t pixel) {
  BmpFile file = Masked(bitsPerPixel, {}, pixel);
  file.compression = 0;
  return file.Build();
}

TEST(BmpReaderDirectColour, FieldsAreWidenedToEightBits) {
  BmpFile alpha = Masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80112233);
  alpha.compression = 6;
  BmpFile v5 = Masked(16, {0xF800, 0x07E0, 0x001F}, 0x07E0);
  v5.headerSize = 124;
  const std::vector<DirectCase> cases = {
      {"16-bit white", Unmasked(16, 0x7FFF), 0xFFFFFF},
      {"16-bit red", Unmasked(16, 0x7C00), 0xFF0000},
      {"16-bit blue", Unmasked(16, 0x001F), 0x0000FF},
      {"16-bit green 16 of 31", Unmasked(16, 0x0200), 0x008400},
      {"16-bit top bit unused", Unmasked(16, 0x8000), 0x000000},
      {"565 red", Masked(16, {0xF800, 0x07E0, 0x001F}, 0xF800).Build(), 0xFF0000},
      {"565 green 1 of 63", Masked(16, {0xF800, 0x07E0, 0x001F}, 0x0020).Build(), 0x000400},
      {"565 in a V5 header", v5.Build(), 0x00FF00},
      {"zero blue mask", Masked(16, {0xFF00, 0x00FF, 0}, 0x12FF).Build(), 0x12FF00},
      {"32-bit alpha byte ignored", Unmasked(32, 0x44332211), 0x332211},
      {"32-bit masks in reverse", Masked(32, {0xFF, 0xFF00, 0xFF0000}, 0x00332211).Build(),
       0x112233},
      {"10-bit fields", Masked(32, {0x3FF00000, 0xFFC00, 0x3FF}, 0x3FF80000 | 0x3FF).Build(),
       0xFF0000 | 0x008000 | 0xFF},
      {"alpha bit fields", alpha.Build(), 0x112233},
  };
  for (const DirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DibSection> section = ReadBmp(c.file);
    ASSERT_TRUE(section);
    ExpectProgramForm(*section);
    EXPECT_EQ(Pixel(*section, 0, 0), c.colour);
  }
}

TEST(BmpReaderRunLength, Rle8RunsLiteralsDeltasAndSkippedPixels) {
  // 6 x 3, bottom row first. Pixels the data skips take colour 0 of the table.
  const Bytes data = {
      3, 1, 0, 3, 2, 3,
      1, 0, 0, 0,        // bottom: run of three 1, literal 2 3 1 with padding, end of line
      2, 2, 0, 2, 1, 1,  // middle: run of two 2, then one right and one up
      3, 3, 0, 1,        // top, from x = 3: run of three 3, end of bitmap
  };
  const std::optional<DibSection> section = ReadBmp(Rle(6, 3, 8, data).Build());
  ASSERT_TRUE(section);
  ExpectProgramForm(*section);
  const std::uint32_t _ = 0x000010, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
  const std::uint32_t expected[3][6] = {
      {_, _, _, b, b, b},
      {g, g, _, _, _, _},
      {r, r, r, g, b, r},
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(Pixel(*section, x, y), expected[y][x]) << x << "," << y;
    }
  }
}

TEST(BmpReaderRunLength, Rle4AlternatesNibbles) {
  const Bytes data = {
      3, 0x12,              // 1 2 1
      0, 3,    0x34, 0x20,  // literal 3 4 2, two bytes: no padding needed
      0, 1,
  };
  const std::optional<DibSection> section = ReadBmp(Rle(7, 1, 4, data).Build());
  ASSERT_TRUE(section);
  const std::uint32_t _ = 0x000010, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF, w = 0xFFFFFF;
  const std::uint32_t expected[7] = {r, g, r, b, w, g, _};
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(Pixel(*section, x, 0), expected[x]) << x;
  }
}

std::optional<DibSection> ReadCorpus(const std::string& name) {
  return platform::ReadBmpFile((CorpusRoot() / name).string().c_str());
}

// The corpus holds one picture in many forms; forms that carry the same colours must agree.
TEST(BmpReaderCorpus, FormsOfOnePictureAgree) {
  if (!std::filesystem::exists(CorpusRoot() / "index.tsv")) {
    GTEST_SKIP() << "no BMP corpus at " << CorpusRoot()
                 << " (it sits beside the source tree in CI)";
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"g/pal8.bmp",
       {"g/pal8-0.bmp", "g/pal8topdown.bmp", "g/pal8rle.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp",
        "g/pal8os2.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp", "q/pal8offs.bmp",
        "q/pal8oversizepal.bmp"}},
      {"g/pal4.bmp", {"g/pal4rle.bmp"}},
      {"g/rgb24.bmp",
       {"g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp", "q/rgb24largepal.bmp",
        "q/rgb24prof.bmp", "q/rgb32-xbgr.bmp"}},
  };
  for (const auto& [reference, others] : groups) {
    const std::optional<DibSection> expected = ReadCorpus(reference);
    ASSERT_TRUE(expected) << reference;
    for (const std::string& other : others) {
      SCOPED_TRACE(other);
      const std::optional<DibSection> section = ReadCorpus(other);
      ASSERT_TRUE(section);
      EXPECT_EQ(section->width, expected->width);
      EXPECT_EQ(section->height, expected->height);
      EXPECT_TRUE(section->bits == expected->bits);
    }
  }
}

}  // namespace
