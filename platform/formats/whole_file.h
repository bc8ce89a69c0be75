// Reads a whole file into memory for the format readers and the tools. Only regular files are
// read (a folder, a pipe or a device is refused before it is opened). A file larger than the limit
// is refused before it is read, and the size the file system reports is not trusted otherwise:
// reading stops at the real end, or as soon as the limit is passed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class WholeFileFailure {
  kNotRegularFile,  // missing, a folder, a pipe, a device...
  kUnreadable,      // it could not be opened, or reading failed part way
  kTooLarge,        // longer than the limit
};

// The file's bytes, or nullopt with the reason in *failure (when given). On Windows the path is
// opened by its wide-character name, so any folder name works.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t limit,
                                                       WholeFileFailure* failure = nullptr);
// The same for a name the program passes; a null name is a missing file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path, std::uint64_t limit,
                                                       WholeFileFailure* failure = nullptr);

// What a file of that type is, for a message: "a folder", "a pipe", "a device" or "a socket";
// empty for any other type.
std::string FileTypeName(std::filesystem::file_type type);

}  // namespace platform
