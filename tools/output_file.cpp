/*
 * Looks at the path itself, then at what a link resolves to, and returns a path only for a free
 * name or a regular file; each refusal fills `why`.
 */
#include "tools/output_file.h"

#include <system_error>

#include "platform/formats/whole_file.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

std::string Kind(fs::file_type type) {
  const std::string name = platform::FileTypeName(type);
  return name.empty() ? "something else" : name;
}

}  // namespace

std::optional<fs::path> OutputFile(const fs::path& path, std::string& why) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  // Tested before `error`, which a missing path may set as well: a free name is no failure.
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
    // `target` differs from `path` only once a link has been resolved, so comparing them picks the
    // wording.
    why = "is " + std::string(target == path ? "" : "a link to ") + Kind(type) +
          ", not a regular file";
    return std::nullopt;
  }
  return target;
}

}  // namespace tools
