// Builds BMP files byte by byte, so that a test can state exactly which field is wrong.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/formats/bmp_file.h"
#include "tests/support/corpus.h"

namespace bmp_fixture {

using Bytes = std::vector<std::uint8_t>;

using platform::BmpFile;
using platform::Picture24;
using platform::Rows24;

// A distinct colour for every pixel of pictures up to 256 wide.
inline std::uint32_t Distinct(int x, int y) {
  return (static_cast<std::uint32_t>(x & 0xFF) << 16) |
         (static_cast<std::uint32_t>(y & 0xFF) << 8) |
         static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
}

// The public BMP corpus, in the folder of public corpora the build was configured with.
inline std::filesystem::path CorpusRoot() {
  return test_support::CorpusDir() / "bmpsuite";
}

// Writes bytes to a fresh file under the temporary folder and removes it again on destruction.
class TempFile {
 public:
  TempFile(const std::string& name, const Bytes& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("ordinel-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++) + "-" +
               name)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::string path() const { return path_.string(); }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  std::filesystem::path path_;
};

}  // namespace bmp_fixture
