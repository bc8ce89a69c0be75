/*
 * Checks what ReadBmp makes of a BMP file held in memory: either no section or a bottom-up one at
 * the file's own depth. Small builders fill a BmpFile, a test changes some fields, Build turns it
 * into bytes, and the resulting DibSection is compared with the bits, palette and masks that went
 * in. ExpectSectionForm holds the rules shared by the sections, whatever the source form. Broken
 * headers, cut files and random damage come first, then depths, palettes and run-length data. The
 * last test compares files of a corpus with one another and is skipped when the corpus is not
 * there.
 */
#include "platform/formats/bmp_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bmp_fixture.h"

namespace {

using bmp_fixture::BmpFile;
using bmp_fixture::Bytes;
using bmp_fixture::CorpusRoot;
using bmp_fixture::Distinct;
using bmp_fixture::Rows24;
using platform::AppendLe32;
using platform::DibSection;
using platform::ReadBmp;

// What every section handed out looks like: a depth a section holds, bottom-up, rows padded to
// four bytes.
void ExpectSectionForm(const DibSection& section) {
  EXPECT_TRUE(section.bitsPerPixel == 1 || section.bitsPerPixel == 4 || section.bitsPerPixel == 8 ||
              section.bitsPerPixel == 16 || section.bitsPerPixel == 24 ||
              section.bitsPerPixel == 32)
      << section.bitsPerPixel;
  // Holds for top-down files too, because the reader turns their rows round instead of marking the
  // section.
  EXPECT_FALSE(section.topDown);
  EXPECT_EQ(section.stride, DibSection::StrideFor(section.width, section.bitsPerPixel));
  EXPECT_EQ(section.stride % 4, 0);
  // The buffer is exactly the rows with their padding, so a reader may walk stride * height bytes
  // and no further.
  EXPECT_EQ(section.bits.size(), static_cast<std::size_t>(section.stride) * section.height);
}

// The stored row of picture row y counted from the top.
// The section's bytes as plain bytes, to compare with a file's.
Bytes Bits(const DibSection& section) {
  return {section.bits.begin(), section.bits.end()};
}

// Turns a row counted from the top into its place in memory: with height 3, y = 0 lies at 2 *
// stride and y = 2 at offset 0.
const std::uint8_t* Row(const DibSection& section, int y) {
  return section.bits.data() + static_cast<std::ptrdiff_t>(section.height - 1 - y) * section.stride;
}

// The colour of pixel (x, y) counted from the top left, as 0x00RRGGBB, for the palette depths,
// 24 bits, and 32 bits with byte-wide masks.
std::uint32_t Colour(const DibSection& section, int x, int y) {
  const std::uint8_t* row = Row(section, y);
  const int depth = section.bitsPerPixel;
  if (depth <= 8) {
    // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 gives bit 12: byte
    // 1, shifted by 8 - 4 - 4 = 0, so the low nibble.
    const int bit = x * depth;
    const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
    return section.palette[static_cast<std::size_t>(index)];
  }
  if (depth == 24) {
    const std::uint8_t* p = row + 3 * x;
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  // The palette depths and 24 bits have returned by now. A 16-bit section would be reported here,
  // since its fields are narrower than a byte.
  EXPECT_EQ(depth, 32);
  const std::uint8_t* p = row + 4 * x;
  const std::uint32_t pixel = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                              (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  std::uint32_t colour = 0;
  // The masks come in the order red, green, blue, and each step makes room for eight bits, hence
  // the byte-wide rule. With masks 0xFF, 0xFF00, 0xFF0000 the pixel 0x00332211 gives 0x112233.
  for (const std::uint32_t mask : section.masks) {
    EXPECT_EQ(std::popcount(mask), 8) << std::hex << mask;
    colour = (colour << 8) | ((pixel & mask) >> std::countr_zero(mask));
  }
  return colour;
}

// Sets just size and pixels; the fixture's defaults for the rest give a 24-bit file, as the first
// header case shows.
BmpFile Plain(int width, int height) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.pixels = Rows24(width, std::abs(height), Distinct);
  return file;
}

// Compression 1 is RLE8 and 2 is RLE4, so bitsPerPixel should be 8 or 4. The data is used as
// given: the caller supplies end-of-line and end-of-bitmap marks, or leaves them out on purpose.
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

// Compression 3 is bit fields, with the masks in the order red, green, blue and, where given,
// alpha. At 16 bits the low half of the value is the pixel and the high half fills the row's
// padding.
BmpFile Masked(int bitsPerPixel, std::vector<std::uint32_t> masks, std::uint32_t pixel) {
  BmpFile file;
  file.bitsPerPixel = static_cast<std::uint32_t>(bitsPerPixel);
  file.compression = 3;
  file.masks = std::move(masks);
  AppendLe32(file.pixels, pixel);  // one pixel, its row padded to four bytes
  return file;
}

// Compression 0 with no masks, so the reader has to fall back on the default layout of the depth.
Bytes Unmasked(int bitsPerPixel, std::uint32_t pixel) {
  BmpFile file = Masked(bitsPerPixel, {}, pixel);
  file.compression = 0;
  return file.Build();
}

// An uncompressed file of any depth (height negative for top-down) whose rows hold arbitrary bytes,
// padding included; the palette depths get a full colour table.
BmpFile Uncompressed(int width, int height, int depth) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.bitsPerPixel = static_cast<std::uint32_t>(depth);
  if (depth <= 8) {
    for (std::uint32_t i = 0; i < (1u << depth); ++i) {
      // Gives the entries distinct colours within 24 bits. For i = 255 the product is 0x01020300,
      // and the last mask clears the byte above the colour.
      file.palette.push_back(((0x010203u * (i + 1)) ^ 0x800000u) & 0xFFFFFFu);
    }
  }
  file.pixels.resize(
      static_cast<std::size_t>(DibSection::StrideFor(width, depth) * std::abs(height)));
  for (std::size_t i = 0; i < file.pixels.size(); ++i) {
    // 37 is odd, so the byte pattern repeats only after 256 bytes. Rows that are swapped or
    // shifted by a few bytes therefore differ from the expected ones.
    file.pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  return file;
}

// Works on its own copy, so one good file can serve many cuts. The size should not exceed the
// length, as resize would then append zeros.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Overwrites four bytes in little-endian order; offset + 4 must lie within the file. Writing
// 0x00004142 at 0 stores 42 41 00 00, which turns the signature BM into BA and also clears half of
// the size field behind it.
Bytes Patch32(Bytes bytes, std::size_t offset, std::uint32_t value) {
  Bytes field;
  AppendLe32(field, value);
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}

// The file comes in by value, so a change made for one case does not reach another, and it is
// applied before the bytes are produced.
template <typename Change>
Bytes Build(BmpFile file, Change change) {
  change(file);
  return file.Build();
}

Bytes PngSignature() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Stored as 00 00 00 40, which PNG's big-endian order reads as 64, so the header claims a 64 x
  // 64 picture.
  AppendLe32(png, 0x40000000);
  AppendLe32(png, 0x40000000);
  // Makes the data longer than the 14 + 40 bytes of BMP headers, so its length alone is no reason
  // to refuse it.
  png.resize(64, 0);
  return png;
}

// Width, height and depth are compared only for files that load; the rejected cases leave them at
// 0.
struct HeaderCase {
  const char* name;
  Bytes file;
  bool loads;
  int width = 0;
  int height = 0;
  int depth = 0;
};

std::vector<HeaderCase> HeaderCases() {
  const Bytes good = Plain(2, 2).Build();
  // The length is also the first offset past the last byte: a pixel offset equal to it leaves no
  // pixel data, and end + 1 points outside the file.
  const std::uint32_t end = static_cast<std::uint32_t>(good.size());
  // Just the end-of-bitmap mark, so the size cases below depend on the claimed size and not on the
  // data. At 8 bits 20000 x 20000 would need 400,000,000 bytes, while 2048 x 2048 needs 4 MiB and
  // loads.
  const Bytes endOfBitmap = {0, 1};
  return {
      {"complete 2 x 2 file", good, true, 2, 2, 24},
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
               // The product of the two sides is about 2 to the power 62. Formed in 32 bits it
               // would wrap to 1 and look like a tiny picture.
               f.width = std::numeric_limits<std::int32_t>::max();
               f.height = std::numeric_limits<std::int32_t>::max();
             }),
       false},
      {"core header zero width",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               // The core header keeps its sizes in 16-bit fields at their own offsets, so the
               // zero check has to cover this layout as well.
               f.headerSize = 12;
               f.width = 0;
             }),
       false},
      {"planes 0", Build(Plain(2, 2), [](BmpFile& f) { f.planes = 0; }), false},
      {"planes 2", Build(Plain(2, 2), [](BmpFile& f) { f.planes = 2; }), false},
      {"bit count 0", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 0; }), false},
      {"bit count 2", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 2; }), false},
      {"bit count 3", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 3; }), false},
      {"bit count 64", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 64; }), false},
      {"bit count 30000", Build(Plain(2, 2), [](BmpFile& f) { f.bitsPerPixel = 30000; }), false},
      {"JPEG payload",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               // Compression 4 in an info header means an embedded JPEG, which goes with a bit
               // count of 0; no section holds one.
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
               // These are the ordinary 24-bit masks, so what makes the file wrong is bit fields
               // at this depth: they belong to 16 and 32 bits.
               f.compression = 3;
               f.masks = {0xFF0000, 0xFF00, 0xFF};
             }),
       false},
      {"OS/2 Huffman",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               // Under the 64-byte OS/2 header compression 3 means Huffman coding and not bit
               // fields, so the number must be read together with the header size.
               f.headerSize = 64;
               f.bitsPerPixel = 1;
               f.compression = 3;
             }),
       false},
      {"OS/2 RLE24",
       Build(Plain(2, 2),
             [](BmpFile& f) {
               // Compression 4 changes its meaning in the same way: RLE24 here, JPEG under an info
               // header.
               f.headerSize = 64;
               f.compression = 4;
             }),
       false},
      {"width over the side limit", Rle(40000, 1, 8, endOfBitmap).Build(), false},
      {"section over the memory limit", Rle(20000, 20000, 8, endOfBitmap).Build(), false},
      {"large section within the limits", Rle(2048, 2048, 8, endOfBitmap).Build(), true, 2048, 2048,
       8},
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
      {"RLE ends after the last row", Rle(2, 2, 8, {2, 1, 0, 0, 2, 2, 0, 0}).Build(), true, 2, 2,
       8},
      {"RLE end of line past the last row", Rle(2, 1, 8, {2, 1, 0, 0, 0, 0, 0, 1}).Build(), false},
      {"RLE stated size larger than the file",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}), [](BmpFile& f) { f.imageSize = 1000; }), false},
      {"RLE stated size cuts off the end mark",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}), [](BmpFile& f) { f.imageSize = 2; }), false},
      {"RLE bytes after the stated size",
       Build(Rle(2, 1, 8, {2, 1, 0, 0, 9, 9}), [](BmpFile& f) { f.imageSize = 4; }), true, 2, 1, 8},
      {"RLE bytes after the last row without a stated size",
       Build(Rle(2, 1, 8, {2, 1, 0, 0, 9, 9}), [](BmpFile& f) { f.imageSize = 0; }), false},
      {"overlapping masks", Masked(16, {0xF800, 0x0FE0, 0x001F}, 0).Build(), false},
      {"broken mask", Masked(16, {0x7C00, 0x03E0, 0x0015}, 0).Build(), false},
      {"mask outside a 16-bit pixel", Masked(16, {0x30000, 0x03E0, 0x001F}, 0).Build(), false},
      {"masks cut off by the end of the file",
       Cut(Masked(16, {0x7C00, 0x03E0, 0x001F}, 0).Build(), 60), false},
      {"zero blue mask", Masked(16, {0xFF00, 0x00FF, 0}, 0).Build(), true, 1, 1, 16},
      {"wrong file size field", Patch32(good, 2, 7), true, 2, 2, 24},
      {"wrong image size field", Build(Plain(2, 2), [](BmpFile& f) { f.imageSize = 99999; }), true,
       2, 2, 24},
      {"colour count far too large",
       Build(Rle(2, 1, 8, {2, 1, 0, 1}),
             [](BmpFile& f) {
               // Replaces the run-length data with one raw row: two indices and two bytes of
               // padding. The colour count is far above the 256 an 8-bit picture can use, and the
               // file must load all the same.
               f.compression = 0;
               f.pixels = {1, 2, 0, 0};
               f.coloursUsed = 0x12341234;
             }),
       true, 2, 1, 8},
  };
}

TEST(BmpReaderHeaders, EachMalformedOrUnusualHeaderGivesItsOutcome) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    const std::optional<DibSection> section = ReadBmp(c.file);
    // A fatal check, so the first wrong outcome ends the table; the trace names the case.
    ASSERT_EQ(section.has_value(), c.loads);
    if (section) {
      EXPECT_EQ(section->width, c.width);
      EXPECT_EQ(section->height, c.height);
      EXPECT_EQ(section->bitsPerPixel, c.depth);
      ExpectSectionForm(*section);
    }
  }
}

TEST(BmpReaderHeaders, EveryCutOfAGoodFileShortOfTheWholeIsRejected) {
  // The run-length file writes its bottom row as a run and its top row as a literal, then the end
  // mark. A cut that loses just that mark leaves all pixels written and must still be refused.
  for (const Bytes& file :
       {Plain(5, 3).Build(), Rle(3, 2, 8, {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}).Build()}) {
    for (std::size_t size = 0; size < file.size(); ++size) {
      SCOPED_TRACE(size);
      EXPECT_FALSE(ReadBmp(Cut(file, size)).has_value());
    }
    // Without this the loop above would also pass for a reader that refuses everything.
    EXPECT_TRUE(ReadBmp(file).has_value());
  }
}

// Corrupts header and early pixel bytes of small files of every accepted form. Whatever comes back
// must be a whole section of a depth sections hold; the address sanitizer watches the reads.
TEST(BmpReaderHeaders, RandomCorruptionsNeverGiveABrokenSection) {
  // Borrows the palette from Rle but stores raw rows: 7 pixels padded to 8 bytes, times 3 rows,
  // are the 24 bytes set below.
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
      Uncompressed(9, -3, 4).Build(),
      Uncompressed(5, 2, 1).Build(),
  };
  // A fixed seed gives the same damage on each run, so a failing round can be repeated from its
  // number.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    Bytes file = seeds[static_cast<std::size_t>(round) % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // Aims at the first 90 bytes, where headers, masks and palettes lie. The smaller of 90 and
      // the file size is taken because some seeds are shorter than that.
      file[random() % std::min<std::size_t>(file.size(), 90)] = static_cast<std::uint8_t>(random());
    }
    // About one round in eight also shortens the file. The remainder is less than the size, so at
    // least one byte goes and nothing at all may be left.
    if (random() % 8 == 0) {
      file.resize(random() % file.size());
    }
    const std::optional<DibSection> section = ReadBmp(file);
    // No section is a fine answer for a damaged file; only a section that is handed out has to
    // keep the rules.
    if (section) {
      SCOPED_TRACE(round);
      ASSERT_GT(section->width, 0);
      ASSERT_GT(section->height, 0);
      ExpectSectionForm(*section);
      // A sum of bytes cannot exceed 255 times their number, whatever they hold. Its use is to
      // have each byte of the section read, so a buffer shorter than promised shows up.
      unsigned total = 0;
      for (const std::uint8_t byte : section->bits) {
        total += byte;
      }
      EXPECT_LE(total, 255u * section->bits.size());
    }
  }
}

TEST(BmpReaderDepths, EachDepthIsHeldWithItsRowsAsStored) {
  struct Form {
    int depth;
    std::uint32_t headerSize;
  };
  // Pairs the depths with an info header, and 8 and 24 bits with the 12-byte core header too,
  // since that one lays out its sizes and palette differently.
  const std::vector<Form> forms = {{1, 40},  {4, 40},  {8, 40},  {8, 12},
                                   {16, 40}, {24, 40}, {24, 12}, {32, 40}};
  for (const Form& form : forms) {
    for (const int width : {1, 3, 7, 11}) {  // odd widths leave part-filled bytes and padding
      SCOPED_TRACE(testing::Message()
                   << form.depth << " bits, header " << form.headerSize << ", width " << width);
      BmpFile file = Uncompressed(width, 3, form.depth);
      file.headerSize = form.headerSize;
      const std::optional<DibSection> section = ReadBmp(file.Build());
      ASSERT_TRUE(section);
      ExpectSectionForm(*section);
      EXPECT_EQ(section->bitsPerPixel, form.depth);
      EXPECT_EQ(section->stride, DibSection::StrideFor(width, form.depth));
      // Compares whole rows with their padding. The builder puts arbitrary values there, so a
      // reader that cleared the padding would fail.
      EXPECT_EQ(Bits(*section), file.pixels);
      // The section has room for 256 colours at any depth. What the file does not supply must be
      // 0: the last 254 entries at 1 bit, the whole table at 16 bits and above.
      std::array<std::uint32_t, 256> palette{};
      std::copy(file.palette.begin(), file.palette.end(), palette.begin());
      EXPECT_EQ(section->palette, palette);
    }
  }
}

TEST(BmpReaderDepths, DirectColourPixelsKeepTheirMasks) {
  BmpFile alpha = Masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80112233);
  // Compression 6 is bit fields with a fourth mask for alpha. The section keeps three masks, but
  // the pixel's alpha byte 0x80 must survive.
  alpha.compression = 6;
  BmpFile v5 = Masked(16, {0xF800, 0x07E0, 0x001F}, 0x07E0);
  v5.headerSize = 124;
  // Masks in a large header count only for bit-field compression.
  BmpFile v4Plain = Masked(32, {0xFF, 0xFF00, 0xFF0000}, 0x00332211);
  v4Plain.headerSize = 108;
  // The header holds the masks in reverse order, yet the expected ones are the default layout,
  // because compression 0 makes the reader ignore them.
  v4Plain.compression = 0;
  struct Case {
    const char* name;
    Bytes file;
    int depth;
    // Red, green and blue, in that order.
    std::array<std::uint32_t, 3> masks;
    std::uint32_t pixel;
  };
  const std::array<std::uint32_t, 3> rgb555 = {0x7C00, 0x03E0, 0x001F};
  const std::array<std::uint32_t, 3> rgb888 = {0xFF0000, 0x00FF00, 0x0000FF};
  const std::vector<Case> cases = {
      {"16-bit default layout", Unmasked(16, 0x7FFF), 16, rgb555, 0x7FFF},
      {"16-bit unused top bit kept", Unmasked(16, 0x8000), 16, rgb555, 0x8000},
      {"565",
       Masked(16, {0xF800, 0x07E0, 0x001F}, 0xF800).Build(),
       16,
       {0xF800, 0x07E0, 0x001F},
       0xF800},
      {"565 in a V5 header", v5.Build(), 16, {0xF800, 0x07E0, 0x001F}, 0x07E0},
      {"zero blue mask",
       Masked(16, {0xFF00, 0x00FF, 0}, 0x12FF).Build(),
       16,
       {0xFF00, 0x00FF, 0},
       0x12FF},
      {"32-bit default layout, fourth byte kept", Unmasked(32, 0x44332211), 32, rgb888, 0x44332211},
      {"32-bit masks in reverse",
       Masked(32, {0xFF, 0xFF00, 0xFF0000}, 0x00332211).Build(),
       32,
       {0xFF, 0xFF00, 0xFF0000},
       0x00332211},
      {"10-bit fields",
       Masked(32, {0x3FF00000, 0xFFC00, 0x3FF}, 0x3FF803FF).Build(),
       32,
       {0x3FF00000, 0xFFC00, 0x3FF},
       0x3FF803FF},
      {"alpha bit fields", alpha.Build(), 32, rgb888, 0x80112233},
      {"V4 header without bit fields", v4Plain.Build(), 32, rgb888, 0x00332211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DibSection> section = ReadBmp(c.file);
    ASSERT_TRUE(section);
    ExpectSectionForm(*section);
    EXPECT_EQ(section->bitsPerPixel, c.depth);
    EXPECT_EQ(section->masks, c.masks);
    std::uint32_t pixel = 0;
    // Builds the first pixel from its highest byte down, as the bytes are stored low first: 0x7FFF
    // lies as FF 7F. At 16 bits the two padding bytes behind the pixel are not looked at.
    for (int i = c.depth / 8 - 1; i >= 0; --i) {
      pixel = (pixel << 8) | section->bits[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(pixel, c.pixel);
  }
}

// Top-down files are stored bottom-up like every other section, at their own depth.
TEST(BmpReaderDepths, TopDownRowsAreTurnedBottomUp) {
  for (const int depth : {1, 4, 8, 16, 24, 32}) {
    for (const int width : {1, 3, 7}) {
      SCOPED_TRACE(testing::Message() << depth << " bits, width " << width);
      const BmpFile bottomUp = Uncompressed(width, 5, depth);
      BmpFile topDown = bottomUp;
      topDown.height = -5;
      topDown.pixels.clear();
      const auto stride = static_cast<std::ptrdiff_t>(DibSection::StrideFor(width, depth));
      // Row 4 of the bottom-up data is the top of the picture, so copying from 4 down to 0 puts
      // the top row first. The index is signed because the loop ends by passing below 0.
      for (std::ptrdiff_t row = 4; row >= 0; --row) {
        const auto begin = bottomUp.pixels.begin() + row * stride;
        topDown.pixels.insert(topDown.pixels.end(), begin, begin + stride);
      }
      const std::optional<DibSection> section = ReadBmp(topDown.Build());
      ASSERT_TRUE(section);
      ExpectSectionForm(*section);
      EXPECT_EQ(section->height, 5);
      EXPECT_EQ(section->bitsPerPixel, depth);
      // The result must match the bottom-up original byte for byte, so rows move whole and neither
      // pixels nor padding within them are reversed.
      EXPECT_EQ(Bits(*section), bottomUp.pixels);
    }
  }
}

TEST(BmpReaderDepths, EveryHeaderVersionGivesTheSameSection) {
  for (const int depth : {8, 24}) {
    // The fixture's default header gives the reference that the other versions are measured
    // against.
    const std::optional<DibSection> expected = ReadBmp(Uncompressed(5, 3, depth).Build());
    ASSERT_TRUE(expected);
    for (const std::uint32_t headerSize : {12u, 16u, 52u, 56u, 64u, 108u, 124u}) {
      SCOPED_TRACE(testing::Message() << depth << " bits, header " << headerSize);
      BmpFile file = Uncompressed(5, 3, depth);
      file.headerSize = headerSize;
      const std::optional<DibSection> section = ReadBmp(file.Build());
      ASSERT_TRUE(section);
      EXPECT_EQ(section->bitsPerPixel, depth);
      EXPECT_EQ(section->bits, expected->bits);
      // At 8 bits this also covers the size of a palette entry: the core header stores three bytes
      // a colour, the later ones four.
      EXPECT_EQ(section->palette, expected->palette);
    }
  }
}

TEST(BmpReaderPalette, EntriesPastTheStatedCountAreBlack) {
  BmpFile file;
  file.width = 3;
  file.bitsPerPixel = 8;
  // Two colours are stated, so entries 2 to 255 of the section's table stay 0 and the pixel with
  // index 200 shows black.
  file.coloursUsed = 2;
  file.palette = {0x112233, 0x445566};
  file.pixels = {0, 1, 200, 0};
  const std::optional<DibSection> section = ReadBmp(file.Build());
  ASSERT_TRUE(section);
  EXPECT_EQ(Bits(*section), file.pixels);  // an index past the table is kept as it is
  EXPECT_EQ(Colour(*section, 0, 0), 0x112233u);
  EXPECT_EQ(Colour(*section, 1, 0), 0x445566u);
  EXPECT_EQ(Colour(*section, 2, 0), 0u);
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
  EXPECT_EQ(section->palette[1], 0x445566u);
  // Had the table been read on into the pixels 1, 2, 0, this entry would be 0x000201.
  EXPECT_EQ(section->palette[2], 0u);
}

TEST(BmpReaderRunLength, Rle8DecodesIntoEightBitRows) {
  // 6 x 3, bottom row first. Pixels the data skips keep index 0.
  const Bytes data = {
      3, 1, 0, 3, 2, 3,
      1, 0, 0, 0,        // bottom: run of three 1, literal 2 3 1 with padding, end of line
      2, 2, 0, 2, 1, 1,  // middle: run of two 2, then one right and one up
      3, 3, 0, 1,        // top, from x = 3: run of three 3, end of bitmap
  };
  const BmpFile file = Rle(6, 3, 8, data);
  const std::optional<DibSection> section = ReadBmp(file.Build());
  ASSERT_TRUE(section);
  ExpectSectionForm(*section);
  EXPECT_EQ(section->bitsPerPixel, 8);
  // Six pixels are padded to eight bytes. The move of one right and one up leaves the middle row
  // after x = 1 and enters the top row at x = 3, so the pixels on either side of that step stay 0.
  const Bytes rows = {
      1, 1, 1, 2, 3, 1, 0, 0,  // bottom row first, each padded to eight bytes
      2, 2, 0, 0, 0, 0, 0, 0,  //
      0, 0, 0, 3, 3, 3, 0, 0,
  };
  EXPECT_EQ(Bits(*section), rows);
  // Compares the entries the file supplies; the section's table is longer.
  EXPECT_TRUE(std::equal(file.palette.begin(), file.palette.end(), section->palette.begin()));
}

TEST(BmpReaderRunLength, Rle4DecodesIntoFourBitRows) {
  const Bytes data = {
      3, 0x12,              // 1 2 1
      0, 3,    0x34, 0x20,  // literal 3 4 2 from an odd column, two bytes: no padding needed
      0, 1,
  };
  const std::optional<DibSection> section = ReadBmp(Rle(7, 1, 4, data).Build());
  ASSERT_TRUE(section);
  ExpectSectionForm(*section);
  EXPECT_EQ(section->bitsPerPixel, 4);
  // Two pixels a byte, the left one in the high nibble; the seventh pixel was skipped.
  EXPECT_EQ(Bits(*section), (Bytes{0x12, 0x13, 0x42, 0x00}));
}

// Resident memory of this process, in bytes.
std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  // The first two fields count pages, total and resident, so the resident count is multiplied by
  // the page size.
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(BmpReaderRunLength, APictureThatClaimsMoreThanItWritesCostsOnlyWhatItWrites) {
  // 16384 x 16384 at 8 bits, the largest section there is: 256 MiB that the data never touches
  // but for one run in the bottom row, then the end-of-bitmap mark.
  const Bytes data = {4, 2, 0, 1};
  const std::int64_t before = ResidentBytes();
  const std::optional<DibSection> section = ReadBmp(Rle(16384, 16384, 8, data).Build());
  // Measured while the section is alive and before the checks below touch its pixels, so the
  // growth is that of ReadBmp.
  const std::int64_t grown = ResidentBytes() - before;
  ASSERT_TRUE(section);
  ExpectSectionForm(*section);
  // The limit is 32 MiB, an eighth of the picture's 256, which leaves room for other allocations
  // but not for filling the buffer with zeros.
  EXPECT_LT(grown, std::int64_t{32} << 20) << "the untouched pixels were written";
  // Row 16383 is the bottom one, where the run of four covers x = 0 to 3. The pixel after it, the
  // top right corner and one in the middle were not written and must read as 0.
  EXPECT_EQ(Row(*section, 16383)[3], 2);
  EXPECT_EQ(Row(*section, 16383)[4], 0);
  EXPECT_EQ(Row(*section, 0)[16383], 0);
  EXPECT_EQ(Row(*section, 8192)[100], 0);
}

// The temporary path string lives until the call returns, so its c_str() stays valid for the
// reader.
std::optional<DibSection> ReadCorpus(const std::string& name) {
  return platform::ReadBmpFile((CorpusRoot() / name).string().c_str());
}

// The corpus holds one picture in many forms; forms that carry the same colours must show the same
// picture, whatever depth each is held at.
TEST(BmpReaderCorpus, FormsOfOnePictureAgree) {
  if (!std::filesystem::exists(CorpusRoot() / "index.tsv")) {
    GTEST_SKIP() << "no BMP corpus at " << CorpusRoot()
                 << " (set ORDINEL_CORPUS_DIR to the folder of public corpora)";
  }
  // Each reference is followed by its variants. They have palette depths, 24 bits or 32 bits, the
  // forms that Colour can turn into comparable values; the 16-bit pair is compared by its raw
  // bytes further down.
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
      // The sizes must agree first, because the loops run over this section's size and index the
      // reference with the same x and y.
      ASSERT_EQ(section->width, expected->width);
      ASSERT_EQ(section->height, expected->height);
      for (int y = 0; y < section->height; ++y) {
        for (int x = 0; x < section->width; ++x) {
          // Compares colours, not stored bytes, so a palette picture and a direct-colour one, or
          // two differently ordered palettes, can still match.
          ASSERT_EQ(Colour(*section, x, y), Colour(*expected, x, y)) << x << "," << y;
        }
      }
    }
  }
  // The default 16-bit layout and the same layout given as bit fields.
  const std::optional<DibSection> rgb16 = ReadCorpus("g/rgb16.bmp");
  const std::optional<DibSection> bitFields = ReadCorpus("g/rgb16bfdef.bmp");
  ASSERT_TRUE(rgb16 && bitFields);
  EXPECT_EQ(bitFields->masks, rgb16->masks);
  // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both pixel buffers.
  EXPECT_TRUE(bitFields->bits == rgb16->bits);
}

}  // namespace
