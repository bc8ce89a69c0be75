#include "tools/work_folder.h"

#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <system_error>

#include "tools/arguments.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// Whether a folder name is the stem and a process number whose process no longer exists. A process
// that exists under another user still counts as alive.
bool Abandoned(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) {
    return false;
  }
  const auto pid = ParseNumber(std::string_view(name).substr(prefix.size()), 1, INT32_MAX);
  if (!pid) {
    return false;
  }
  const auto process = static_cast<pid_t>(*pid);
  return process == ::getpid() || (::kill(process, 0) != 0 && errno == ESRCH);
}

}  // namespace

WorkFolder::WorkFolder(const fs::path& beside, const std::string& stem) {
  const std::string prefix = "." + stem + "-";
  std::error_code error;
  for (fs::directory_iterator entry(beside, error), end; !error && entry != end;
       entry.increment(error)) {
    if (Abandoned(entry->path().filename().string(), prefix) &&
        entry->symlink_status(error).type() == fs::file_type::directory) {
      std::error_code ignored;
      fs::remove_all(entry->path(), ignored);
    }
  }
  path_ = beside / (prefix + std::to_string(::getpid()));
  error.clear();
  fs::create_directory(path_, error);
  if (error) {
    throw UsageError{"cannot make the work folder " + path_.string() + ": " + error.message()};
  }
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace tools
