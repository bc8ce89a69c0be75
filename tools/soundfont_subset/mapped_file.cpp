#include "tools/soundfont_subset/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sf2 {

std::optional<MappedFile> MappedFile::Open(const char* path, std::uint64_t limit,
                                           platform::WholeFileFailure& failure) {
  // A pipe or a device is refused without opening it: opening a FIFO blocks until a writer comes.
  struct stat status {};
  if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
    failure = platform::WholeFileFailure::kNotRegularFile;
    return std::nullopt;
  }
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    failure = platform::WholeFileFailure::kUnreadable;
    return std::nullopt;
  }
  // The open file is the one measured, whatever was at the path a moment before.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    failure = platform::WholeFileFailure::kNotRegularFile;
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > limit || size > SIZE_MAX) {
    ::close(descriptor);
    failure = platform::WholeFileFailure::kTooLarge;
    return std::nullopt;
  }
  if (size == 0) {
    ::close(descriptor);
    return MappedFile(nullptr, 0);
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  ::close(descriptor);
  if (data == MAP_FAILED) {
    failure = platform::WholeFileFailure::kUnreadable;
    return std::nullopt;
  }
  return MappedFile(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
}

}  // namespace sf2
