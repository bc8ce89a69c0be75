// The BMP reader behind LoadImageA. Files come from outside the program, so nothing in them is
// trusted: every offset and size is checked against the bytes really present before it is used,
// and a file that cannot be read safely gives nullopt.
//
// A picture is held as a section at its own size and depth, bottom row first, rows padded to four
// bytes: 1, 4 and 8-bit palette indices with their colour table (uncompressed, or RLE8 / RLE4
// decoded into 8 / 4-bit rows), 16 and 32-bit pixels as stored with their bit masks (the default
// layout or bit fields), and 24-bit pixels. A top-down file has its rows turned bottom-up, so that
// every section is addressed the same way. Rejected: 2-bit pixels (no section holds them), JPEG or
// PNG payloads, OS/2 Huffman and RLE24, 64-bit pixels, RLE data that writes outside the picture or
// ends before it is finished, and anything larger than kMaxDimension on a side or kMaxSectionBytes
// in memory.
#include "platform/formats/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/win32.h"

namespace platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::int64_t kMaxDimension = std::int64_t{1} << 15;
constexpr std::int64_t kMaxSectionBytes = std::int64_t{256} << 20;
// The largest section plus headers, colour table and run-length data a little longer than the
// pixels it codes.
constexpr std::int64_t kMaxFileBytes = kMaxSectionBytes / 8 * 9 + (std::int64_t{1} << 16);

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestHeaderSize = 124;

constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

// True when count bytes starting at offset lie inside the file.
bool Fits(Bytes file, std::int64_t offset, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(file.size());
  return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

// Little-endian fields; the caller has checked that the bytes are there.
std::uint16_t U16(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t U32(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(U16(bytes, offset)) |
         (static_cast<std::uint32_t>(U16(bytes, offset + 2)) << 16);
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

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; topDown says how the rows are stored
  bool topDown = false;
  int planes = 0;
  int bitsPerPixel = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t imageSize = 0;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue, for bit-field pixels
  std::int64_t paletteOffset = 0;        // where the colour table starts in the file
  int paletteEntrySize = 4;              // 3 in files with the core header
  std::int64_t pixelOffset = 0;
};

bool UsesBitFields(const Header& header) {
  return header.compression == BI_BITFIELDS || header.compression == kAlphaBitFields;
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

bool IsPaletteDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

bool IsRle(const Header& header) {
  return header.compression == BI_RLE8 || header.compression == BI_RLE4;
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

// The fixed masks of the forms that carry none.
void SetDefaultMasks(Header& header) {
  if (header.compression != BI_RGB) {
    return;
  }
  if (header.bitsPerPixel == 16) {
    header.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (header.bitsPerPixel == 32) {
    header.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
}

using Palette = std::array<std::uint32_t, 256>;  // 0x00RRGGBB

// The colour table, as far as it lies between the headers and the pixels. Entries the file does not
// hold stay black, so an index past the table's end gives black.
Palette ReadPalette(const Header& header, Bytes file) {
  Palette palette{};
  if (!IsPaletteDepth(header.bitsPerPixel)) {
    return palette;
  }
  const std::int64_t full = std::int64_t{1} << header.bitsPerPixel;
  std::int64_t count =
      header.coloursUsed == 0 ? full : std::min<std::int64_t>(header.coloursUsed, full);
  const std::int64_t room = (header.pixelOffset - header.paletteOffset) / header.paletteEntrySize;
  count = std::min(count, room);
  for (std::int64_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(header.paletteOffset + i * header.paletteEntrySize);
    palette[static_cast<std::size_t>(i)] =
        (std::uint32_t{file[at + 2]} << 16) | (std::uint32_t{file[at + 1]} << 8) | file[at];
  }
  return palette;
}

// An all-zero section at the file's own size and depth, with its colour description.
DibSection MakeSection(const Header& header, Bytes file) {
  DibSection section;
  section.width = static_cast<int>(header.width);
  section.height = static_cast<int>(header.height);
  section.bitsPerPixel = header.bitsPerPixel;
  section.stride = static_cast<int>(DibSection::StrideFor(header.width, header.bitsPerPixel));
  section.bits.assign(static_cast<std::size_t>(section.stride) * header.height, 0);
  section.palette = ReadPalette(header, file);
  section.masks = header.masks;
  return section;
}

// The file's rows are the section's rows, padding included. A top-down file's rows are stored in
// reverse, so that every loaded section has its bottom row first.
std::optional<DibSection> ReadUncompressed(const Header& header, Bytes file) {
  const std::int64_t stride = DibSection::StrideFor(header.width, header.bitsPerPixel);
  if (!Fits(file, header.pixelOffset, stride * header.height)) {
    return std::nullopt;  // fewer pixel bytes than the picture needs
  }
  DibSection section = MakeSection(header, file);
  for (std::int64_t i = 0; i < header.height; ++i) {
    const std::int64_t row = header.topDown ? header.height - 1 - i : i;
    std::copy_n(file.begin() + header.pixelOffset + i * stride, stride,
                section.bits.begin() + row * stride);
  }
  return section;
}

// Decodes run-length data into the rows of an 8-bit (RLE8) or 4-bit (RLE4) section, bottom row
// first. Pixels the data skips keep index 0. False when the data writes outside the picture or ends
// before its end-of-bitmap mark while rows are still to come.
class RleDecoder {
 public:
  RleDecoder(Bytes data, DibSection& section)
      : width_(section.width),
        height_(section.height),
        nibbles_(section.bitsPerPixel == 4),
        data_(data),
        section_(section) {}

  bool Decode() {
    while (Fits(data_, at_, 2)) {
      const std::uint8_t count = data_[at_];
      const std::uint8_t value = data_[at_ + 1];
      at_ += 2;
      bool ok = true;
      if (count != 0) {
        ok = Run(count, value);
      } else if (value == 0) {
        ok = MoveTo(0, y_ + 1);
      } else if (value == 1) {
        return true;
      } else if (value == 2) {
        ok = Delta();
      } else {
        ok = Literal(value);
      }
      if (!ok) {
        return false;
      }
    }
    return y_ >= height_;  // the data ran out: only acceptable once every row is done
  }

 private:
  bool CanWrite(std::int64_t count) const { return y_ < height_ && count <= width_ - x_; }

  // In a 4-bit row the leftmost of two pixels is the high nibble of their byte.
  void Put(unsigned index) {
    std::uint8_t* row = section_.bits.data() + y_ * section_.stride;
    if (nibbles_) {
      std::uint8_t& byte = row[x_ / 2];
      byte = static_cast<std::uint8_t>(x_ % 2 == 0 ? (byte & 0x0F) | (index << 4)
                                                   : (byte & 0xF0) | index);
    } else {
      row[x_] = static_cast<std::uint8_t>(index);
    }
    ++x_;
  }

  bool MoveTo(std::int64_t x, std::int64_t y) {
    if (x > width_ || y > height_) {
      return false;
    }
    x_ = x;
    y_ = y;
    return true;
  }

  // count pixels of one index, or in RLE4 of two alternating indices.
  bool Run(int count, std::uint8_t value) {
    if (!CanWrite(count)) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      Put(nibbles_ ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
    }
    return true;
  }

  bool Delta() {
    if (!Fits(data_, at_, 2)) {
      return false;
    }
    const std::int64_t right = data_[at_];
    const std::int64_t up = data_[at_ + 1];
    at_ += 2;
    return MoveTo(x_ + right, y_ + up);
  }

  // count indices stored one per byte (or nibble), the run padded to a whole number of words.
  bool Literal(int count) {
    const std::int64_t bytes = nibbles_ ? (count + 1) / 2 : count;
    const std::int64_t padded = bytes + (bytes % 2);
    if (!CanWrite(count) || !Fits(data_, at_, padded)) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      const std::uint8_t byte = data_[static_cast<std::size_t>(at_ + (nibbles_ ? i / 2 : i))];
      Put(nibbles_ ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
    }
    at_ += padded;
    return true;
  }

  std::int64_t width_;
  std::int64_t height_;
  bool nibbles_;
  Bytes data_;
  DibSection& section_;
  std::int64_t at_ = 0;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
};

std::optional<DibSection> ReadRle(const Header& header, Bytes file) {
  // The stated data size, when there is one, must be present in full.
  std::int64_t dataSize = static_cast<std::int64_t>(file.size()) - header.pixelOffset;
  if (header.imageSize != 0) {
    if (!Fits(file, header.pixelOffset, header.imageSize)) {
      return std::nullopt;
    }
    dataSize = header.imageSize;
  }
  DibSection section = MakeSection(header, file);
  RleDecoder decoder(file.subspan(static_cast<std::size_t>(header.pixelOffset),
                                  static_cast<std::size_t>(dataSize)),
                     section);
  if (!decoder.Decode()) {
    return std::nullopt;
  }
  return section;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or nullopt when it is missing, not a regular file, unreadable or larger than
// limit. The reported size is not trusted: reading stops at the real end or past the limit.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path, std::int64_t limit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> contents;
  std::array<std::uint8_t, 1 << 16> chunk;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (static_cast<std::int64_t>(contents.size() + got) > limit) {
      return std::nullopt;
    }
    contents.insert(contents.end(), chunk.begin(),
                    chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk.size()) {
      break;
    }
  }
  if (std::ferror(file.get()) != 0) {
    return std::nullopt;
  }
  return contents;
}

}  // namespace

std::optional<DibSection> ReadBmp(std::span<const std::uint8_t> file) {
  std::optional<Header> header = ReadHeaders(file);
  if (!header || !Validate(*header, file)) {
    return std::nullopt;
  }
  SetDefaultMasks(*header);
  return IsRle(*header) ? ReadRle(*header, file) : ReadUncompressed(*header, file);
}

std::optional<DibSection> ReadBmpFile(const char* path) {
  if (path == nullptr) {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> contents = ReadWholeFile(path, kMaxFileBytes);
  if (!contents) {
    return std::nullopt;
  }
  return ReadBmp(*contents);
}

}  // namespace platform
