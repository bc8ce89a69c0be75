// The frame renderer run as a user runs it: the files it writes, checked against the effect's own
// drawing and the display's own dither, and its answers to bad command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string errors;
};

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = fs::temp_directory_path() / ("ordinel-render-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
  }
  void TearDown() override { fs::remove_all(out); }

  Result Run(const std::string& arguments) const {
    const fs::path errors = out.string() + ".stderr";
    const std::string command =
        std::string(ORDINEL_RENDER) + " " + arguments + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    std::ifstream stream(errors);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    fs::remove(errors);
    return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
  }

  // The pixel bytes of a binary PPM or PGM with maxval 255.
  static std::vector<unsigned char> ReadNetpbm(const fs::path& path, const char* magic, int width,
                                               int height) {
    std::ifstream stream(path, std::ios::binary);
    std::string kind;
    int w = 0;
    int h = 0;
    int maxval = 0;
    stream >> kind >> w >> h >> maxval;
    stream.get();
    EXPECT_EQ(kind, magic);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(maxval, 255);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(stream)),
                                      std::istreambuf_iterator<char>());
  }

  fs::path out;
};

TEST_F(RenderToolTest, BlobFramesFollowTheTickAndTheScreenIsTheirDither) {
  // 1709 is one tick short of step 90 and 1729 is step 91 exactly, so a reading off by one tick
  // either way changes frame 0 or frame 2.
  const std::uint32_t tick = 1709;
  ASSERT_EQ(Run("blob --out " + out.string() + " --tick 1709 --frames 3").status, 0);

  platform::Reset();
  headless::Reset();
  auto effect = std::make_unique<CBlobEffect>();
  effect->Init(nullptr);
  for (std::uint32_t k = 0; k < 3; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%04u", k);
    const auto rgb = ReadNetpbm(out / ("frame-" + std::string(name) + ".ppm"), "P6", 320, 200);
    const auto indices = ReadNetpbm(out / ("screen-" + std::string(name) + ".pgm"), "P5", 640, 400);
    ASSERT_EQ(rgb.size(), 320u * 200 * 3);
    ASSERT_EQ(indices.size(), 640u * 400);
    EXPECT_TRUE(fs::exists(out / ("screen-" + std::string(name) + ".png")));

    // Frame k reads tick + 10k for its animation.
    auto expected = std::make_unique<CDisplayTwo>();
    expected->Create();
    effect->DrawFrame(expected.get(), (tick + 10 * k) / 19);
    auto fromFile = std::make_unique<CDisplayTwo>();
    fromFile->Create();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const unsigned char* pixel = &rgb[3 * (320 * y + x)];
        ASSERT_EQ(pixel[0], expected->frame[y][x][2]) << k << ": " << x << "," << y;
        ASSERT_EQ(pixel[1], expected->frame[y][x][1]) << k << ": " << x << "," << y;
        ASSERT_EQ(pixel[2], expected->frame[y][x][0]) << k << ": " << x << "," << y;
        fromFile->PutPixel(x, y, pixel[0], pixel[1], pixel[2]);
      }
    }
    fromFile->Update(nullptr);
    for (int i = 0; i < 640 * 400; ++i) {
      ASSERT_EQ(indices[i], fromFile->surfaceBits[i]) << k << ": surface pixel " << i;
    }
  }
  EXPECT_FALSE(fs::exists(out / "frame-0003.ppm"));
}

// Every effect draws from the project's own data files, and moves from one frame to the next.
TEST_F(RenderToolTest, EveryEffectRendersAndMoves) {
  for (const char* effect : {"bump", "wave", "blob", "torus", "tunnel"}) {
    const fs::path folder = out / effect;
    ASSERT_EQ(
        Run(std::string(effect) + " --out " + folder.string() + " --tick 5000 --frames 20").status,
        0)
        << effect;
    const auto first = ReadNetpbm(folder / "frame-0000.ppm", "P6", 320, 200);
    const auto last = ReadNetpbm(folder / "frame-0019.ppm", "P6", 320, 200);
    EXPECT_NE(first, last) << effect;
    EXPECT_NE(std::count(first.begin(), first.end(), 0), static_cast<long>(first.size()))
        << effect << " is black";
  }
}

TEST_F(RenderToolTest, BadCommandLinesGiveOneLineAndStatus2) {
  struct Case {
    std::string arguments;
    std::string says;
  };
  const Case cases[] = {
      {"", "no effect"},
      {"plasma --out OUT", "unknown effect"},
      {"blob", "no output folder"},
      {"blob --out OUT --frames", "needs a value"},
      {"blob --out OUT --frames 0", "--frames takes a whole number"},
      {"blob --out OUT --tick -5", "--tick takes a whole number"},
      {"blob --out OUT --seed 12x", "--seed takes a whole number"},
      {"blob --out OUT --speed 2", "unknown option"},
      {"blob blob --out OUT", "unexpected argument"},
      {"blob --out /proc/ordinel", "cannot make the output folder"},
      {"blob --out OUT --assets /nonexistent/assets", "cannot open the assets folder"},
  };
  for (const Case& c : cases) {
    std::string arguments = c.arguments;
    if (auto at = arguments.find("OUT"); at != std::string::npos) {
      arguments.replace(at, 3, out.string());
    }
    const Result result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << arguments << ": " << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  }
}

}  // namespace
