// The header checks behind the BMP reader: nothing in a file is trusted, so every offset and size
// is checked against the bytes really present before it is used.
#include "platform/formats/bmp_header.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/api/dib_section.h"
#include "platform/api/win32.h"
#include "platform/formats/byte_order.h"
#include "platform/formats/whole_file.h"

namespace platform {

namespace {

using Bytes = BmpBytes;
using Header = BmpHeader;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestHeaderSize = 124;

constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

// Little-endian fields; the caller has checked that the bytes are there.
std::uint16_t U16(Bytes bytes, std::size_t offset) {
  return LoadLe16(bytes.data() + offset);
}

std::uint32_t U32(Bytes bytes, std::size_t offset) {
  return LoadLe32(bytes.data() + offset);
}

std::int32_t S32(Bytes bytes, std::size_t offset) {
  return static_cast<std::int32_t>(U32(bytes, offset));
}

// A header size this reader knows: the core header, the OS/2 2.x headers (16 and 64 bytes), and
// the info header with its larger successors (V2 52, V3 56, V4 108, V5 124).
bool KnownHeaderSize(std::uint32_t size) {
  constexpr std::array<std::uint32_t, 8> kSizes = {12, 16, 40, 52, 56, 64, 108, 124};
  return std::find(kSizes.begin(), kSizes.end(), size) != kSizes.end();
}

bool IsOs2v2(std::uint32_t headerSize) {
  return headerSize == 16 || headerSize == 64;
}

// Reads the file header and whichever info header follows it; nullopt when the file is not a
// bitmap or its headers run past its end.
std::optional<Header> ReadHeaders(Bytes file) {
  if (!Fits(file, 0, kFileHeaderSize + 4) || file[0] != 'B' || file[1] != 'M') {
    return std::nullopt;
  }
  const std::uint32_t headerSize = U32(file, kFileHeaderSize);
  if (!KnownHeaderSize(headerSize) || !Fits(file, kFileHeaderSize, headerSize)) {
    return std::nullopt;
  }
  // Headers shorter than the largest read as if their missing fields were zero.
  std::array<std::uint8_t, kLargestHeaderSize> info{};
  std::copy_n(file.begin() + kFileHeaderSize, headerSize, info.begin());
  const Bytes fields(info);

  Header header;
  header.pixelOffset = U32(file, 10);
  header.paletteOffset = static_cast<std::int64_t>(kFileHeaderSize + headerSize);
  std::int64_t storedHeight = 0;
  if (headerSize == kCoreHeaderSize) {
    header.width = U16(fields, 4);
    storedHeight = U16(fields, 6);
    header.planes = U16(fields, 8);
    header.bitsPerPixel = U16(fields, 10);
    header.paletteEntrySize = 3;
  } else {
    header.width = S32(fields, 4);
    storedHeight = S32(fields, 8);
    header.planes = U16(fields, 12);
    header.bitsPerPixel = U16(fields, 14);
    header.compression = U32(fields, 16);
    header.imageSize = U32(fields, 20);
    header.coloursUsed = U32(fields, 32);
  }
  header.topDown = storedHeight < 0;
  header.height = header.topDown ? -storedHeight : storedHeight;

  if (UsesBitFields(header) && !IsOs2v2(headerSize)) {
    if (headerSize == kInfoHeaderSize) {
      // The masks follow the 40-byte header, ahead of any colour table.
      const std::int64_t maskBytes = header.compression == kAlphaBitFields ? 16 : 12;
      if (!Fits(file, header.paletteOffset, maskBytes)) {
        return std::nullopt;
      }
      const Bytes masks = file.subspan(static_cast<std::size_t>(header.paletteOffset), 12);
      header.masks = {U32(masks, 0), U32(masks, 4), U32(masks, 8)};
      header.paletteOffset += maskBytes;
    } else {
      header.masks = {U32(fields, 40), U32(fields, 44), U32(fields, 48)};
    }
  }
  // In the OS/2 2.x headers compressions 3 and 4 are Huffman and RLE24, which are not read here.
  if (IsOs2v2(headerSize) && header.compression > BI_RLE4) {
    return std::nullopt;
  }
  return header;
}

// The depth and compression pairs that a section can hold.
bool SupportedFormat(const Header& header) {
  const int depth = header.bitsPerPixel;
  switch (header.compression) {
    case BI_RGB:
      return IsPaletteDepth(depth) || depth == 16 || depth == 24 || depth == 32;
    case BI_RLE8:
      return depth == 8;
    case BI_RLE4:
      return depth == 4;
    case BI_BITFIELDS:
    case kAlphaBitFields:
      return depth == 16 || depth == 32;
    case kJpeg:
    case kPng:
    default:
      return false;
  }
}

// Each mask is one unbroken run of bits inside the pixel, and no two masks share a bit. A zero
// mask is allowed: the pixels carry none of that colour.
bool ValidMasks(const Header& header) {
  for (const std::uint32_t mask : header.masks) {
    if (mask == 0) {
      continue;
    }
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) {
      return false;
    }
    if (header.bitsPerPixel < 32 && (mask >> header.bitsPerPixel) != 0) {
      return false;
    }
  }
  const auto [red, green, blue] = header.masks;
  return (red & green) == 0 && (red & blue) == 0 && (green & blue) == 0;
}

bool Validate(const Header& header, Bytes file) {
  if (header.planes != 1 || !SupportedFormat(header)) {
    return false;
  }
  if (header.width <= 0 || header.width > kMaxDimension || header.height <= 0 ||
      header.height > kMaxDimension) {
    return false;
  }
  const std::int64_t sectionBytes =
      DibSection::StrideFor(header.width, header.bitsPerPixel) * header.height;
  if (sectionBytes > kMaxSectionBytes) {
    return false;
  }
  if (IsRle(header) && header.topDown) {
    return false;  // run-length data is always stored bottom-up
  }
  if (UsesBitFields(header) && !ValidMasks(header)) {
    return false;
  }
  // The pixels start after the headers and no later than the end of the file.
  return header.pixelOffset >= header.paletteOffset && Fits(file, header.pixelOffset, 0);
}

// The pixel data the headers promise is in the file: every row of an uncompressed picture, and the
// stated size of run-length data where it gives one.
bool PixelDataFits(const Header& header, Bytes file) {
  if (IsRle(header)) {
    return header.imageSize == 0 || Fits(file, header.pixelOffset, header.imageSize);
  }
  return Fits(file, header.pixelOffset,
              DibSection::StrideFor(header.width, header.bitsPerPixel) * header.height);
}

}  // namespace

// True when count bytes starting at offset lie inside the file.
bool Fits(Bytes file, std::int64_t offset, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(file.size());
  return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

bool UsesBitFields(const Header& header) {
  return header.compression == BI_BITFIELDS || header.compression == kAlphaBitFields;
}

bool IsPaletteDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

bool IsRle(const Header& header) {
  return header.compression == BI_RLE8 || header.compression == BI_RLE4;
}

std::optional<BmpHeader> ReadBmpHeader(BmpBytes file) {
  std::optional<Header> header = ReadHeaders(file);
  if (!header || !Validate(*header, file) || !PixelDataFits(*header, file)) {
    return std::nullopt;
  }
  return header;
}

std::optional<std::vector<std::uint8_t>> ReadBmpFileBytes(const char* path) {
  if (path == nullptr) {
    return std::nullopt;
  }
  return ReadWholeFile(path, static_cast<std::uint64_t>(kMaxFileBytes));
}

bool BmpFileIsWhole(const char* path) {
  const std::optional<std::vector<std::uint8_t>> contents = ReadBmpFileBytes(path);
  return contents && ReadBmpHeader(*contents).has_value();
}

}  // namespace platform
