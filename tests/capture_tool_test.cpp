// The video capture run as a user runs it: what ffprobe and ffmpeg find in the file it writes, and
// how it fails, each failure leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/effect_table.h"
#include "tests/tool_shell.h"

namespace fs = std::filesystem;
using tool_shell::ReadFile;
using tool_shell::Result;
using tool_shell::Shell;

namespace {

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

  // A program called ffmpeg in a folder of its own, to put first on PATH.
  std::string FakeFfmpeg(const std::string& name, const std::string& script) const {
    const fs::path bin = fs::temp_directory_path() /
                         ("ordinel-capture-test-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << script << "\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    fakes.push_back(bin);
    return bin.string();
  }

  fs::path folder;
  mutable std::vector<fs::path> fakes;

 public:
  ~CaptureToolTest() override {
    for (const fs::path& bin : fakes) {
      std::error_code ignored;
      fs::remove_all(bin, ignored);
    }
  }
};

TEST_F(CaptureToolTest, TwoSecondsAre200FramesWithTwoSecondsOfSoundShowingTheRenderersPicture) {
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
  EXPECT_EQ(tool_shell::Names(folder), std::set<std::string>{"demo.mp4"});

  // Video frame 60 decodes, byte for byte, to the renderer's picture of the bump-mapped light at
  // a moment near 0.6 s.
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
  std::size_t fewestDifferent = frame.size();
  for (int k = 0; k < 20; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%04d.png", k);
    const Result png =
        Shell("ffmpeg -v error -i " + (rendered / name).string() + " -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(png.output.size(), frame.size()) << name;
    std::size_t different = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      different += static_cast<unsigned char>(png.output[i]) != frame[i] ? 1 : 0;
    }
    fewestDifferent = std::min(fewestDifferent, different);
  }
  EXPECT_EQ(fewestDifferent, 0u) << "no bump picture is video frame 60";
}

// Each failure is one line (after any progress shown), its status, and an untouched folder.
TEST_F(CaptureToolTest, FailuresSayWhatFailedAndLeaveNothing) {
  const fs::path video = folder / "demo.mp4";
  std::ofstream(folder / "file") << "not a folder\n";
  const std::string failing = FakeFfmpeg("failing", "exit 1");
  // An ffmpeg that reads a little and then fails: the capture stops there, not after the demo.
  const std::string stopping = FakeFfmpeg("stopping", "head -c 3000000 >/dev/null; exit 1");
  struct Case {
    std::string path;  // PATH, when not the one the test runs with
    std::string arguments;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"/nonexistent", "--out " + video.string(), 2, "ffmpeg is not installed"},
      {"", "--out ''", 2, "the output file's name is empty"},
      {"", "--out " + video.string() + " --assets ''", 2, "the assets folder's name is empty"},
      {"", "--out /proc/demo.mp4", 2, "cannot make the work folder /proc/.ordinel-capture-"},
      {"", "--out " + (folder / "file" / "demo.mp4").string(), 2, "cannot make the folder"},
      {"", "--out " + folder.string() + ".mp4/", 2, "must be an .mp4 file"},
      {"", "--out " + video.string() + " --seconds " + std::to_string(DemoSeconds() + 2), 2,
       "the demo is over after " + std::to_string(DemoSeconds()) + " s"},
      {"", "--out " + video.string() + " --assets /nonexistent", 2,
       "cannot open the assets folder"},
      {failing + ":$PATH", "--out " + video.string(), 1,
       "ffmpeg exited with status 1 while encoding"},
      {stopping + ":$PATH", "--out " + video.string(), 1,
       "ffmpeg exited with status 1 while encoding"},
  };
  for (const Case& c : cases) {
    const std::string path = c.path.empty() ? "" : "PATH=" + c.path + " ";
    const Result result =
        Shell(path + std::string(ORDINEL_CAPTURE) + " " + c.arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.output;
    const std::string last = result.output.substr(result.output.find_last_of('\r') + 1);
    EXPECT_TRUE(last.starts_with("\nordinel-capture: ") || last.starts_with("ordinel-capture: "))
        << c.arguments << ": " << result.output;
    EXPECT_NE(last.find(c.says), std::string::npos) << c.arguments << ": " << result.output;
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), last.starts_with("\n") ? 2 : 1)
        << c.arguments << ": " << result.output;
    // A failing encoder is seen within the first second of the demo.
    EXPECT_EQ(result.output.find(" 1.0 / "), std::string::npos) << c.arguments;
    EXPECT_EQ(tool_shell::Names(folder), std::set<std::string>{"file"}) << c.arguments;
  }
}

// The finished video is renamed over the output: what is there and is not a regular file is
// refused before anything is captured, and a link is written through to the file it names.
TEST_F(CaptureToolTest, OnlyARegularFileIsReplacedAndALinkIsWrittenThrough) {
  const fs::path pipe = folder / "pipe.mp4";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path toDevice = folder / "null.mp4";
  fs::create_symlink("/dev/null", toDevice);
  struct Case {
    fs::path out;
    const char* says;
    fs::file_type stays;
  };
  for (const Case& c : {Case{pipe, "is a pipe", fs::file_type::fifo},
                        Case{toDevice, "is a link to a device", fs::file_type::symlink}}) {
    const Result result = Shell(std::string(ORDINEL_CAPTURE) + " --out " + c.out.string() +
                                " --seconds 1 2>&1 >/dev/null");
    EXPECT_EQ(result.status, 2) << c.out << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.out << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_EQ(fs::symlink_status(c.out).type(), c.stays) << c.out;
  }
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

  const fs::path elsewhere = folder / "videos";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "demo.mp4") << "an older video";
  const fs::path link = folder / "link.mp4";
  fs::create_symlink(elsewhere / "demo.mp4", link);
  ASSERT_EQ(
      Shell(std::string(ORDINEL_CAPTURE) + " --out " + link.string() + " --seconds 1 2>/dev/null")
          .status,
      0);
  EXPECT_TRUE(fs::is_symlink(link));
  const Result streams = Shell("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " +
                               (elsewhere / "demo.mp4").string());
  EXPECT_NE(streams.output.find("video"), std::string::npos) << streams.output;
  EXPECT_EQ(tool_shell::Names(elsewhere), std::set<std::string>{"demo.mp4"});
}

TEST_F(CaptureToolTest, AFullDiskIsOneLineAndLeavesNothing) {
  if (!tool_shell::CanMountSmallDisk()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  fs::create_directories(folder / "disk");
  const Result result =
      tool_shell::OnSmallDisk(folder / "disk", "2m", folder / "after",
                              std::string(ORDINEL_CAPTURE) + " --out " +
                                  (folder / "disk" / "demo.mp4").string() + " 2>&1 >/dev/null");
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("No space left on device"), std::string::npos) << result.output;
  EXPECT_TRUE(fs::is_empty(folder / "after")) << result.output;
}

// A signal while the frames are encoded or while the sound is added: the work folder goes, and
// the capture ends by that signal.
TEST_F(CaptureToolTest, SignalsEndItByTheSignalWithoutItsWorkFolder) {
  // Adding the sound takes long enough for the signal to come during it; it marks its start beside
  // its output.
  std::string ffmpeg = Shell("command -v ffmpeg").output;
  ffmpeg.erase(ffmpeg.find_last_not_of('\n') + 1);
  const std::string slowMuxer = FakeFfmpeg(
      "slow",
      "case \"$*\" in *f32le*) for a; do last=$a; done; echo >\"$last.started\"; exec sleep 30;; "
      "esac; exec '" +
          ffmpeg + "' \"$@\"");
  struct Case {
    int signal;
    std::string path;
    std::string seconds;
    std::string waitFor;  // in the work folder, before the signal is sent
    bool group = false;   // to the capture and ffmpeg together, as Ctrl+C in a terminal does
  };
  const Case cases[] = {
      {SIGINT, "", "", "sound.f32"},
      {SIGINT, "", "", "sound.f32", true},
      {SIGTERM, "", "", "sound.f32"},
      {SIGHUP, "", "", "sound.f32"},
      {SIGTERM, slowMuxer, " --seconds 1", "muxed.mp4.started"},
      {SIGINT, slowMuxer, " --seconds 1", "muxed.mp4.started", true},
  };
  for (const Case& c : cases) {
    const std::string path = c.path.empty() ? "" : "PATH=" + c.path + ":$PATH ";
    // setsid makes the capture lead a process group of its own, with ffmpeg in it.
    const Result result = Shell(
        path + (c.group ? "setsid " : "") + std::string(ORDINEL_CAPTURE) + " --out " +
        (folder / "demo.mp4").string() + c.seconds + " 2>/dev/null & pid=$!; i=0; while [ ! -s " +
        folder.string() + "/.ordinel-capture-$pid/" + c.waitFor +
        " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; kill -" + std::to_string(c.signal) +
        (c.group ? " -$pid" : " $pid") + "; { wait $pid; } 2>/dev/null; echo $?");
    const std::string which =
        std::to_string(c.signal) + (c.group ? " to the group " : " ") + c.path;
    EXPECT_EQ(result.output, std::to_string(128 + c.signal) + "\n") << which;
    EXPECT_TRUE(fs::is_empty(folder)) << which;
  }
}

// A work folder whose process is gone is removed by the next capture; others are left alone.
TEST_F(CaptureToolTest, ALaterCaptureRemovesTheWorkFolderOfADeadOne) {
  const pid_t dead = ::fork();
  if (dead == 0) {
    ::_exit(0);
  }
  ::waitpid(dead, nullptr, 0);
  fs::create_directories(folder / (".ordinel-capture-" + std::to_string(dead)) / "inside");
  fs::create_directories(folder / ".ordinel-capture-1");
  fs::create_directories(folder / ".ordinel-capture-x");
  const std::string failing = FakeFfmpeg("failing", "exit 1");
  Shell("PATH=" + failing + ":$PATH " + std::string(ORDINEL_CAPTURE) + " --out " +
        (folder / "demo.mp4").string() + " 2>/dev/null");
  EXPECT_EQ(tool_shell::Names(folder),
            (std::set<std::string>{".ordinel-capture-1", ".ordinel-capture-x"}));
}

}  // namespace
