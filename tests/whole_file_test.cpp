#include "platform/formats/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/formats/byte_order.h"

namespace {

using platform::ReadWholeFile;
using platform::WholeFileFailure;

std::string Write(const std::string& name, std::size_t size) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (std::size_t i = 0; i < size; ++i) {
    std::fputc(static_cast<int>(i * 7 % 251), file);
  }
  std::fclose(file);
  return path;
}

// The size limit holds at the exact length and across the reader's chunk boundary.
TEST(WholeFileTest, ReadsUpToTheLimitAndNoFurther) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const std::string path = Write("whole_file_test.bin", size);
    const auto exact = ReadWholeFile(path.c_str(), size);
    ASSERT_TRUE(exact);
    ASSERT_EQ(exact->size(), size);
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ((*exact)[i], static_cast<std::uint8_t>(i * 7 % 251)) << "byte " << i;
    }
    if (size > 0) {
      WholeFileFailure why{};
      EXPECT_FALSE(ReadWholeFile(path.c_str(), size - 1, &why));
      EXPECT_EQ(why, WholeFileFailure::kTooLarge);
    }
    std::remove(path.c_str());
  }
}

// The private memory this process has mapped, as its data limit counts it.
std::uint64_t DataBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmData:") {
      std::uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

// Whether the file is refused as too large for the pictures' limit by a process that may take no
// more than 64 MB of memory more than it has.
bool RefusedWithLittleMemory(const std::string& path) {
  const rlim_t room = DataBytes() + (std::uint64_t{64} << 20);
  const rlimit limit{room, room};
  ::setrlimit(RLIMIT_DATA, &limit);
  WholeFileFailure why{};
  const bool read = ReadWholeFile(path.c_str(), 288u << 20, &why).has_value();
  return !read && why == WholeFileFailure::kTooLarge;
}

// A 2 GB sparse file read with the pictures' limit: refused on its size, before a byte of it is
// held, so the reader never needs the limit's worth of memory.
TEST(WholeFileTest, RefusesATooLargeFileBeforeReadingIt) {
  const std::string path = ::testing::TempDir() + "whole_file_test.sparse";
  std::ofstream(path).put('B');
  std::filesystem::resize_file(path, std::uint64_t{2} << 30);
  EXPECT_EXIT(std::exit(RefusedWithLittleMemory(path) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
}

// A pipe would block the reader until something wrote to it; it is refused before it is opened.
TEST(WholeFileTest, RefusesWhatIsNotARegularFile) {
  const std::string fifo = ::testing::TempDir() + "whole_file_test.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const char* path :
       {"no such file", ".", "/dev/zero", fifo.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path == nullptr ? "null" : path);
    WholeFileFailure why{};
    EXPECT_FALSE(ReadWholeFile(path, 1 << 20, &why));
    EXPECT_EQ(why, WholeFileFailure::kNotRegularFile);
  }
  ::unlink(fifo.c_str());
}

TEST(ByteOrderTest, ReadsBackWhatItAppends) {
  std::vector<std::uint8_t> bytes;
  platform::AppendLe16(bytes, 0xBEEF);
  platform::AppendLe32(bytes, 0x89ABCDEF);
  platform::AppendBe16(bytes, 0xBEEF);
  platform::AppendBe32(bytes, 0x89ABCDEF);
  platform::AppendBe(bytes, 0x07A120, 3);
  const std::vector<std::uint8_t> expected = {0xEF, 0xBE, 0xEF, 0xCD, 0xAB, 0x89, 0xBE, 0xEF,
                                              0x89, 0xAB, 0xCD, 0xEF, 0x07, 0xA1, 0x20};
  ASSERT_EQ(bytes, expected);
  EXPECT_EQ(platform::LoadLe16(&bytes[0]), 0xBEEF);
  EXPECT_EQ(platform::LoadLe32(&bytes[2]), 0x89ABCDEFu);
  EXPECT_EQ(platform::LoadLe24(&bytes[2]), 0xABCDEFu);
  EXPECT_EQ(platform::LoadBe16(&bytes[6]), 0xBEEF);
  EXPECT_EQ(platform::LoadBe32(&bytes[8]), 0x89ABCDEFu);
  EXPECT_EQ(platform::LoadBe24(&bytes[12]), 0x07A120u);
}

}  // namespace
