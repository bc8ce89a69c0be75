// Any bytes as a picture file, seen by the header check the Windows build runs before the
// system's loader and by the reader behind the Linux build's LoadImageA: every file the reader
// loads must pass the check, so that no picture shows on one build and not on the other, and a
// file the check refuses must not load. Where both take it, the section is as large as the
// headers say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/formats/bmp_header.h"
#include "platform/formats/bmp_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const std::optional<platform::BmpHeader> header = platform::ReadBmpHeader(file);
  const std::optional<platform::DibSection> section = platform::ReadBmp(file);
  Require(!section || header);
  if (section && header) {
    Require(section->width == header->width && section->height == header->height);
    Require(section->stride > 0 &&
            section->bits.size() >= static_cast<std::size_t>(section->stride) *
                                        static_cast<std::size_t>(section->height));
  }
  return 0;
}
