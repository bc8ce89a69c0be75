// A hidden folder beside a tool's output for its intermediate files, named after the process
// (".ordinel-capture-PID"), removed when the tool ends in any way it can see.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

class WorkFolder {
 public:
  // Removes the folders of this name left by processes that are gone, then makes this process's
  // own. Throws a UsageError when it cannot be made.
  WorkFolder(const std::filesystem::path& beside, const std::string& stem);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tools
