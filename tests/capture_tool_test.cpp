// The video capture run as a user runs it: what ffprobe and ffmpeg find in the file it writes, and
// how it fails without ffmpeg.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string output;
};

// Runs a shell command line and returns its exit status and what it printed on standard output.
Result Shell(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, read);
  }
  const int status = ::pclose(pipe);
  return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<unsigned char> ReadFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
}

class CaptureToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null").status != 0) {
      GTEST_SKIP() << "ffmpeg is not installed";
    }
    folder = fs::temp_directory_path() / ("ordinel-capture-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(CaptureToolTest, TwoSecondsAre200FramesWithTwoSecondsOfSoundShowingTheFirstEffect) {
  const fs::path video = folder / "demo.mp4";
  ASSERT_EQ(
      Shell(std::string(ORDINEL_CAPTURE) + " --out " + video.string() + " --seconds 2 2>/dev/null")
          .status,
      0);
  const Result streams = Shell(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,nb_read_frames,duration -of csv=p=0 " +
      video.string());
  EXPECT_NE(streams.output.find("video,2.000000,200"), std::string::npos) << streams.output;
  EXPECT_NE(streams.output.find("audio,2.000000"), std::string::npos) << streams.output;
  // Only the output itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Video frame 60 is the bump-mapped light as the renderer draws it at some moment near 0.6 s:
  // the same palette indices, up to the rounding of the encoder's colour conversion.
  const fs::path decoded = folder / "frame.rgb";
  ASSERT_EQ(
      Shell("ffmpeg -v error -i " + video.string() +
            " -vf 'select=eq(n\\,60)' -frames:v 1 -f rawvideo -pix_fmt rgb24 " + decoded.string())
          .status,
      0);
  const std::vector<unsigned char> frame = ReadFile(decoded);
  ASSERT_EQ(frame.size(), 640u * 400 * 3);
  const fs::path rendered = folder / "bump";
  ASSERT_EQ(Shell(std::string(ORDINEL_RENDER) + " bump --out " + rendered.string() +
                  " --tick 500 --frames 20")
                .status,
            0);
  int best = 256;
  for (int k = 0; k < 20; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%04d.pgm", k);
    const std::vector<unsigned char> pgm = ReadFile(rendered / name);
    const std::size_t header = pgm.size() - 640 * 400;
    int worst = 0;
    for (std::size_t i = 0; i < 640 * 400 && worst < best; ++i) {
      const int index = pgm[header + i];
      const int rgb[3] = {51 * (index % 6), 51 * (index / 6 % 6), 51 * (index / 36)};
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(rgb[c] - frame[3 * i + c]));
      }
    }
    best = std::min(best, worst);
  }
  EXPECT_LE(best, 4) << "no bump frame matches video frame 60";
}

TEST_F(CaptureToolTest, WithoutFfmpegItSaysSoAndLeavesNothing) {
  const fs::path video = folder / "demo.mp4";
  const Result result = Shell("PATH=/nonexistent " + std::string(ORDINEL_CAPTURE) + " --out " +
                              video.string() + " --seconds 1 2>&1");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.output.find("ffmpeg is not installed"), std::string::npos) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
