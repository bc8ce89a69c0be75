// Running the tools as a user does, from a shell: exit statuses, what they print, and the files
// they leave behind, on a small full disk or when a signal ends them.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/formats/whole_file.h"

namespace tool_shell {

struct Result {
  int status;  // the exit status as the shell shows it: 128 + N for a death by signal N
  std::string output;
};

// Runs a shell command line and returns its exit status and what it printed on standard output.
inline Result Shell(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, read);
  }
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The whole file, or nothing when it is missing or not a regular file.
inline std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
  constexpr std::uint64_t kLargestOutput = std::uint64_t{1} << 30;
  return platform::ReadWholeFile(path.c_str(), kLargestOutput)
      .value_or(std::vector<unsigned char>{});
}

// The names in a folder, hidden ones included.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Whether this user can mount a tmpfs of its own (a private mount namespace).
inline bool CanMountSmallDisk() {
  return Shell("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /tmp' 2>/dev/null").status == 0;
}

// Runs a shell script with a tmpfs of the given size (as mount's size=) mounted at disk, a folder
// that must exist; what is on it afterwards is copied to keep. The exit status is the script's.
inline Result OnSmallDisk(const std::filesystem::path& disk, const std::string& size,
                          const std::filesystem::path& keep, const std::string& script) {
  const std::filesystem::path file = keep.string() + ".sh";
  std::ofstream(file) << "mount -t tmpfs -o size=" << size << " tmpfs '" << disk.string()
                      << "' || exit 99\n"
                      << script << "\nstatus=$?\nmkdir -p '" << keep.string() << "'\ncp -a '"
                      << disk.string() << "/.' '" << keep.string() << "/'\nexit $status\n";
  Result result = Shell("unshare -rm sh '" + file.string() + "' 2>&1");
  std::filesystem::remove(file);
  return result;
}

}  // namespace tool_shell
