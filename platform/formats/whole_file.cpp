/*
 * Loads a regular file into a byte vector under a caller-given limit, and names file types for
 * messages. The overload taking a C string turns a null name into a failure and hands the rest to
 * the path overload, which checks the type, then the reported size, then reads in chunks. Failures
 * leave through one helper that records the reason.
 */
#include "platform/formats/whole_file.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace platform {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Returning nullopt_t lets a caller record the reason and return its empty optional in one
// statement.
std::nullopt_t Fail(WholeFileFailure* failure, WholeFileFailure reason) {
  if (failure != nullptr) {
    *failure = reason;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path, std::uint64_t limit,
                                                       WholeFileFailure* failure) {
  if (path == nullptr) {
    return Fail(failure, WholeFileFailure::kNotRegularFile);
  }
  return ReadWholeFile(std::filesystem::path(path), limit, failure);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t limit,
                                                       WholeFileFailure* failure) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return Fail(failure, WholeFileFailure::kNotRegularFile);
  }
  // A file the file system says is too large is refused before any of it is read; one that
  // grows while it is read is still stopped at the limit below.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // On error file_size returns the largest uintmax_t, so without the error test an unknown size
  // would be reported as too large.
  if (!error && size > limit) {
    return Fail(failure, WholeFileFailure::kTooLarge);
  }
#ifdef _WIN32
  const std::unique_ptr<std::FILE, FileCloser> file(_wfopen(path.c_str(), L"rb"));
#else
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
  if (!file) {
    return Fail(failure, WholeFileFailure::kUnreadable);
  }
  std::vector<std::uint8_t> contents;
  // The reported size only saves reallocations; when it is unknown, reserving that largest value
  // would throw.
  if (!error) {
    contents.reserve(static_cast<std::size_t>(size));
  }
  std::array<std::uint8_t, 1 << 16> chunk;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // Tested before the insert, so contents never exceeds the limit. With a limit of 100000, reads
    // of 65536 and 34464 bytes pass, while a second read of 34465 is refused.
    if (static_cast<std::uint64_t>(contents.size()) + got > limit) {
      return Fail(failure, WholeFileFailure::kTooLarge);
    }
    contents.insert(contents.end(), chunk.begin(),
                    chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk.size()) {
      break;
    }
  }
  // A short read means either the end or an error; only ferror tells them apart, and a partial
  // file is dropped.
  if (std::ferror(file.get()) != 0) {
    return Fail(failure, WholeFileFailure::kUnreadable);
  }
  return contents;
}

std::string FileTypeName(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a pipe";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return {};
  }
}

}  // namespace platform
