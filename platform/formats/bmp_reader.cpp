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
#include <vector>

#include "platform/api/win32.h"
#include "platform/formats/bmp_header.h"
#include "platform/formats/byte_order.h"

namespace platform {

namespace {

using Bytes = BmpBytes;
using Header = BmpHeader;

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
    palette[static_cast<std::size_t>(i)] = LoadLe24(file.data() + at);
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
  // Within kMaxSectionBytes, so it fits a 32-bit size too.
  section.bits.resize(static_cast<std::size_t>(std::int64_t{section.stride} * header.height));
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
                section.bits.begin() + static_cast<std::ptrdiff_t>(row * stride));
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
      const std::uint8_t count = data_[static_cast<std::size_t>(at_)];
      const std::uint8_t value = data_[static_cast<std::size_t>(at_ + 1)];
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
    const std::int64_t right = data_[static_cast<std::size_t>(at_)];
    const std::int64_t up = data_[static_cast<std::size_t>(at_ + 1)];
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

}  // namespace

std::optional<DibSection> ReadBmp(std::span<const std::uint8_t> file) {
  std::optional<Header> header = ReadBmpHeader(file);
  if (!header) {
    return std::nullopt;
  }
  SetDefaultMasks(*header);
  return IsRle(*header) ? ReadRle(*header, file) : ReadUncompressed(*header, file);
}

std::optional<DibSection> ReadBmpFile(const char* path) {
  std::optional<std::vector<std::uint8_t>> contents = ReadBmpFileBytes(path);
  if (!contents) {
    return std::nullopt;
  }
  return ReadBmp(*contents);
}

}  // namespace platform
