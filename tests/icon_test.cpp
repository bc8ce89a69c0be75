// The committed icon files: make-assets reproduces them, and every picture in the .ico is the
// PNG of its size, in the layout Windows reads.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/formats/byte_order.h"
#include "tests/support/asset_files.h"

namespace {

using platform::LoadLe16;
using platform::LoadLe32;

const std::filesystem::path kIcons = std::filesystem::path(ORDINEL_ASSETS_DIR) / "icons";
// The order matters as well as the values: EveryIcoEntryIsThePngOfItsSize expects entry i of the
// .ico to have size kSizes[i].
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string PngName(int size) {
  return "ordinel-" + std::to_string(size) + ".png";
}

// RGBA rows top-down, or empty when the bytes are not a PNG of that size.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& bytes, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return {};
  }
  // The format has to be set between the two read calls: libpng then converts whatever the file
  // holds to four 8-bit channels, and PNG_IMAGE_SIZE below works from it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A picture of the wrong dimensions gives the same empty result as a failed decode, so callers
  // need just one check. The row stride of 0 asks libpng for rows packed without padding.
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0 ||
      image.width != static_cast<png_uint_32>(size) ||
      image.height != static_cast<png_uint_32>(size)) {
    return {};
  }
  return rgba;
}

TEST(IconTest, RegenerationWritesTheCommittedBytes) {
  // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
  // folder's real path.
  char pattern[] = "/tmp/ordinel-icons-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string command = std::string("'") + MAKE_ASSETS + "' '" + folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> names = {"ordinel.ico"};
  for (const int size : kSizes) {
    names.push_back(PngName(size));
  }
  for (const std::string& name : names) {
    const auto fresh = asset_files::ReadBytes((folder / "icons" / name).string());
    // Without this check, two reads that both came back empty would compare as equal.
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_TRUE(fresh == asset_files::ReadBytes((kIcons / name).string()))
        << name << " differs from the committed file";
  }
  std::filesystem::remove_all(folder);
}

TEST(IconTest, PngsAreSquareWithATransparentCornerAndAnOpaqueRing) {
  for (const int size : kSizes) {
    SCOPED_TRACE(size);
    const auto rgba = DecodePng(asset_files::ReadBytes((kIcons / PngName(size)).string()), size);
    ASSERT_FALSE(rgba.empty());
    // Alpha is the fourth byte of a pixel: at size 16, (8, 3) is byte (3 * 16 + 8) * 4 + 3 = 227.
    const auto alpha = [&](int x, int y) { return rgba[(y * size + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(size - 1, size - 1), 0);
    EXPECT_EQ(alpha(size / 2, size / 5), 255);  // on the ring, above its hole
  }
}

TEST(IconTest, EveryIcoEntryIsThePngOfItsSize) {
  const auto ico = asset_files::ReadBytes((kIcons / "ordinel.ico").string());
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(LoadLe16(&ico[0]), 0);
  ASSERT_EQ(LoadLe16(&ico[2]), 1);
  ASSERT_EQ(LoadLe16(&ico[4]), std::size(kSizes));
  // The eight entries of 16 bytes end at byte 134, which must exist before the loop points into
  // them.
  ASSERT_GE(ico.size(), 6 + 16 * std::size(kSizes));
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const int size = kSizes[i];
    SCOPED_TRACE(size);
    const std::uint8_t* entry = &ico[6 + 16 * i];
    // The field is one byte, so 256 is stored as 0; 48 stays 48.
    EXPECT_EQ(entry[0], size % 256);
    EXPECT_EQ(entry[1], size % 256);
    EXPECT_EQ(LoadLe16(entry + 6), 32);
    const std::uint32_t length = LoadLe32(entry + 8);
    const std::uint32_t offset = LoadLe32(entry + 12);
    // The sum is made in 64 bits so that a large offset and length cannot wrap round and pass.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size());
    const std::vector<std::uint8_t> image(ico.begin() + offset, ico.begin() + offset + length);
    const auto expected =
        DecodePng(asset_files::ReadBytes((kIcons / PngName(size)).string()), size);
    ASSERT_FALSE(expected.empty());
    // The two largest pictures are stored as PNG and compared by pixel, so their compressed bytes
    // may differ.
    if (size >= 128) {
      EXPECT_EQ(DecodePng(image, size), expected);
      continue;
    }
    // A bitmap: colour and mask stacked (twice the height), rows bottom-up, then the mask with
    // its rows padded to 4 bytes, set where the picture is transparent.
    ASSERT_GE(image.size(), 40u);
    EXPECT_EQ(LoadLe32(&image[0]), 40u);
    EXPECT_EQ(LoadLe32(&image[4]), static_cast<std::uint32_t>(size));
    EXPECT_EQ(LoadLe32(&image[8]), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(LoadLe16(&image[14]), 32);
    // One bit a pixel, rounded up to whole 32-bit words: 4 bytes a row for 22 pixels, 8 for 48.
    const std::size_t maskStride = (size + 31) / 32 * 4;
    // The exact size keeps the indices below in range; for 16 it is 40 + 1024 + 64 = 1128.
    ASSERT_EQ(image.size(), 40 + size * size * 4 + maskStride * size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* want = &expected[(y * size + x) * 4];
        const std::uint8_t* got = &image[40 + ((size - 1 - y) * size + x) * 4];
        // The bitmap stores blue, green, red, alpha, hence the swapped indices.
        ASSERT_EQ((std::vector<int>{got[2], got[1], got[0], got[3]}),
                  (std::vector<int>{want[0], want[1], want[2], want[3]}))
            << x << "," << y;
        const std::uint8_t maskByte =
            image[40 + size * size * 4 + (size - 1 - y) * maskStride + x / 8];
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. An alpha of 1 already
        // counts as not transparent.
        EXPECT_EQ((maskByte >> (7 - x % 8)) & 1, want[3] == 0 ? 1 : 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
