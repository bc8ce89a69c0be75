#include "tools/output_file.h"

#include <system_error>

namespace fs = std::filesystem;

namespace tools {

namespace {

std::string Kind(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something else";
  }
}

}  // namespace

std::optional<fs::path> OutputFile(const fs::path& path, std::string& why) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  if (link.type() == fs::file_type::not_found) {
    return path;
  }
  if (error) {
    why = "cannot be looked at: " + error.message();
    return std::nullopt;
  }
  fs::path target = path;
  if (link.type() == fs::file_type::symlink) {
    // A link to nothing is refused rather than followed: where it points may not be meant.
    target = fs::canonical(path, error);
    if (error) {
      why = "is a link to nothing (" + error.message() + ")";
      return std::nullopt;
    }
  }
  const fs::file_type type = fs::status(target, error).type();
  if (error || type != fs::file_type::regular) {
    why = "is " + std::string(target == path ? "" : "a link to ") + Kind(type) +
          ", not a regular file";
    return std::nullopt;
  }
  return target;
}

}  // namespace tools
