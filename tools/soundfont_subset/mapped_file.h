// A file's bytes mapped read-only into memory. A SoundFont can be as large as its 32-bit sizes let
// it be, and the subset tool looks at little of it: only the pages the reader and the writer touch
// are read from the disk, so a huge or hostile file costs what is read of it, not its size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/formats/whole_file.h"

namespace sf2 {

class MappedFile {
 public:
  // The file mapped, or nullopt with the reason in failure. Only regular files of at most limit
  // bytes are mapped; the size is checked before anything is read.
  static std::optional<MappedFile> Open(const char* path, std::uint64_t limit,
                                        platform::WholeFileFailure& failure);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

 private:
  MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace sf2
