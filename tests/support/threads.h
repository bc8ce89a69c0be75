// How many threads the process has now, for tests that check a stream or a run leaves none behind.
#pragma once

#include <cstddef>
#include <filesystem>

namespace test_support {

inline std::size_t Threads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

}  // namespace test_support
