// Runs a test from a fresh empty directory, so that every data file is missing whatever the
// checkout holds, and goes back to the previous directory afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

class EmptyDirectory {
 public:
  EmptyDirectory() : previous_(std::filesystem::current_path()) {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("ordinel-empty-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directory(path_);
    std::filesystem::current_path(path_);
  }
  ~EmptyDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  EmptyDirectory(const EmptyDirectory&) = delete;
  EmptyDirectory& operator=(const EmptyDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
