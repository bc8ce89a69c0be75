// The frame renderer run as a user runs it: the files it writes, checked against the effect's own
// drawing and the display's own dither, and its answers to bad command lines.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/effect_table.h"
#include "display/display.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/tool_shell.h"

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

  // The pixels of a PNG as RGB, whatever its colour type.
  static std::vector<unsigned char> DecodePng(const fs::path& path, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
      ADD_FAILURE() << path << ": " << image.message;
      return {};
    }
    EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
      ADD_FAILURE() << path << ": " << image.message;
      return {};
    }
    return rgb;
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
    const auto rgb =
        ReadNetpbm(out / ("frame-" + std::string(name) + ".ppm"), "P6", kFrameWidth, kFrameHeight);
    const auto indices = ReadNetpbm(out / ("screen-" + std::string(name) + ".pgm"), "P5", 640, 400);
    ASSERT_EQ(rgb.size(), std::size_t{kFrameWidth} * kFrameHeight * 3);
    ASSERT_EQ(indices.size(), 640u * 400);
    // The PNG shows every surface pixel in its palette colour: entry 36b + 6g + r of the colour
    // cube holds the levels 51b, 51g, 51r.
    const std::vector<unsigned char> png =
        DecodePng(out / ("screen-" + std::string(name) + ".png"), 640, 400);
    ASSERT_EQ(png.size(), 640u * 400 * 3);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const unsigned char entry = indices[i];
      ASSERT_EQ(png[3 * i], 51 * (entry % 6)) << k << ": png pixel " << i;
      ASSERT_EQ(png[3 * i + 1], 51 * (entry / 6 % 6)) << k << ": png pixel " << i;
      ASSERT_EQ(png[3 * i + 2], 51 * (entry / 36)) << k << ": png pixel " << i;
    }

    // Frame k reads tick + 10k for its animation.
    auto expected = std::make_unique<CDisplayTwo>();
    expected->Create();
    effect->DrawFrame(expected.get(), (tick + kFrameInterval * k) / 19);
    auto fromFile = std::make_unique<CDisplayTwo>();
    fromFile->Create();
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const unsigned char* pixel = &rgb[3 * (kFrameWidth * y + x)];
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
  for (const EffectEntry& entry : Effects()) {
    const std::string effect(entry.name);
    const fs::path folder = out / effect;
    ASSERT_EQ(Run(effect + " --out " + folder.string() + " --tick 5000 --frames 20").status, 0)
        << effect;
    const auto first = ReadNetpbm(folder / "frame-0000.ppm", "P6", kFrameWidth, kFrameHeight);
    const auto last = ReadNetpbm(folder / "frame-0019.ppm", "P6", kFrameWidth, kFrameHeight);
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
      {"blob --out ''", "the output folder's name is empty"},
      {"blob --out OUT --assets ''", "the assets folder's name is empty"},
      {"blob --out OUT --frames 10001", "frame numbers have four digits"},
      {"blob --out /proc", "cannot write in the output folder /proc"},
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
    // Nothing is written, at most the empty output folder is made.
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << arguments;
    fs::remove_all(out);
  }
}

// A folder without one of its pictures still gives the frames the demo would show, and the one
// line that names the missing file, so that a wrong --assets is not mistaken for a dark effect.
TEST_F(RenderToolTest, AMissingPictureIsNamedAndTheFramesStillDrawn) {
  const fs::path assets = out.string() + "-assets";
  fs::create_directories(assets);
  for (const char* name : {"light.bmp", "map.bmp", "games.bmp", "contents.bmp", "music.mid"}) {
    fs::copy_file(fs::path(ORDINEL_ASSETS_DIR) / name, assets / name);
  }
  const Result result = Run("bump --out " + out.string() + " --assets " + assets.string());
  fs::remove_all(assets);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errors.find("bump.bmp"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find("map.bmp"), std::string::npos) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_TRUE(fs::exists(out / "screen-0000.png"));
}

// What a stopped run leaves: whole files only, under their own names, and hidden unfinished ones
// where they are allowed. Returns how many frames have each of their three files.
std::array<int, 3> ExpectOnlyWholeFiles(const fs::path& folder, bool allowUnfinished = false) {
  std::array<int, 3> counts{};
  for (const std::string& name : tool_shell::Names(folder)) {
    if (allowUnfinished && name.starts_with(".") && name.ends_with(".part")) {
      continue;
    }
    const std::vector<unsigned char> bytes = tool_shell::ReadFile(folder / name);
    const std::string iend = "IEND";
    if (name.starts_with("frame-") && name.ends_with(".ppm")) {
      ++counts[0];
      EXPECT_EQ(bytes.size(), 15u + std::size_t{kFrameWidth} * kFrameHeight * 3) << name;
    } else if (name.starts_with("screen-") && name.ends_with(".pgm")) {
      ++counts[1];
      EXPECT_EQ(bytes.size(), 15u + 640 * 400) << name;
    } else if (name.starts_with("screen-") && name.ends_with(".png")) {
      ++counts[2];
      EXPECT_TRUE(bytes.size() > 12 && std::equal(iend.begin(), iend.end(), bytes.end() - 8))
          << name << " has no end chunk";
    } else {
      ADD_FAILURE() << "left behind: " << name;
    }
  }
  return counts;
}

TEST_F(RenderToolTest, AFullDiskEndsWithOneLineAndOnlyWholeFiles) {
  if (!tool_shell::CanMountSmallDisk()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  fs::create_directories(out / "disk");
  const std::string render = std::string(ORDINEL_RENDER);
  // Two frames' PPM and PGM fit in 960 kB (in whole pages), the second frame's PNG does not fit
  // beside them.
  tool_shell::Result result = tool_shell::OnSmallDisk(
      out / "disk", "960k", out / "full",
      render + " tunnel --out " + (out / "disk" / "f").string() + " --frames 2");
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("cannot write frame 1 in"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("No space left on device"), std::string::npos) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  // Frame 1's PPM and PGM fit and its PNG does not: none of its files is left.
  const std::array<int, 3> written = ExpectOnlyWholeFiles(out / "full" / "f");
  EXPECT_EQ(written, (std::array<int, 3>{1, 1, 1}));

  // Frames that cannot fit are refused before the first one is drawn.
  result = tool_shell::OnSmallDisk(
      out / "disk", "1000k", out / "refused",
      render + " bump --out " + (out / "disk" / "f").string() + " --frames 3");
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("3 frames need more than 1.3 MB and"), std::string::npos)
      << result.output;
  EXPECT_TRUE(fs::is_empty(out / "refused" / "f"));
}

TEST_F(RenderToolTest, ASignalEndsTheRunBetweenFramesAndByThatSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const fs::path folder = out / std::to_string(signal);
    const tool_shell::Result result =
        tool_shell::Shell(std::string(ORDINEL_RENDER) + " bump --out " + folder.string() +
                          " --frames 200 2>/dev/null & pid=$!; i=0; "
                          "while [ ! -e " +
                          (folder / "screen-0003.png").string() +
                          " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
                          "kill -" +
                          std::to_string(signal) + " $pid; { wait $pid; } 2>/dev/null; echo $?");
    EXPECT_EQ(result.output, std::to_string(128 + signal) + "\n") << "signal " << signal;
    const std::array<int, 3> written = ExpectOnlyWholeFiles(folder);
    EXPECT_EQ(written[0], written[2]) << "signal " << signal;
    EXPECT_EQ(written[1], written[2]) << "signal " << signal;
    EXPECT_GE(written[2], 4) << "signal " << signal;
    EXPECT_LT(written[2], 200) << "signal " << signal << " did not stop it";
  }
}

// A rerun into a folder removes the unfinished files a killed run left there, and only those.
TEST_F(RenderToolTest, ARerunRemovesTheUnfinishedFramesOfAKilledOne) {
  fs::create_directories(out);
  const std::vector<std::string> unfinished = {".frame-0007.ppm.part", ".screen-0007.pgm.part",
                                               ".screen-0012.png.part"};
  const std::vector<std::string> others = {".notes.part", ".frame-07.ppm.part", "frame-0007.ppm",
                                           "screen-0012.png.part"};
  for (const std::string& name : unfinished) {
    std::ofstream(out / name) << "cut short";
  }
  for (const std::string& name : others) {
    std::ofstream(out / name) << "someone else's";
  }
  ASSERT_EQ(Run("wave --out " + out.string()).status, 0);
  const std::set<std::string> names = tool_shell::Names(out);
  for (const std::string& name : unfinished) {
    EXPECT_FALSE(names.contains(name)) << name;
  }
  for (const std::string& name : others) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  EXPECT_TRUE(names.contains("screen-0000.png"));
}

// SIGKILL cannot be caught: it may leave the file being written, but only under its hidden name.
TEST_F(RenderToolTest, AKilledRunLeavesNoTruncatedFrameUnderAFramesName) {
  for (const char* after : {"0002", "0005", "0011"}) {
    const fs::path folder = out / after;
    const tool_shell::Result result = tool_shell::Shell(
        std::string(ORDINEL_RENDER) + " tunnel --out " + folder.string() +
        " --frames 100 2>/dev/null & pid=$!; i=0; while [ ! -e " + folder.string() + "/frame-" +
        after +
        ".ppm ] && [ $i -lt 600 ]; do sleep 0.01; i=$((i+1)); done; kill -9 $pid; "
        "{ wait $pid; } 2>/dev/null; echo $?");
    EXPECT_EQ(result.output, "137\n") << after;
    ExpectOnlyWholeFiles(folder, true);
  }
}

}  // namespace
