// The whole program on the headless host, with and without its music.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/api/win32.h"
#include "platform/audio/soundfont_search.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/music.h"
#include "tests/support/midi_builder.h"
#include "tests/support/threads.h"

namespace {

using midi_builder::Track;

using test_support::Threads;

bool Sounds(const headless::AudioCapture& audio) {
  for (const float sample : audio.samples) {
    if (std::abs(sample) > 1e-3f) {
      return true;
    }
  }
  return false;
}

// Runs the program in a folder of its own, holding "music.mid" when given one.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    musicDevice = 0;
    previous_ = std::filesystem::current_path();
    // A fresh folder of its own; a parameterised case's name holds a '/', so it names none.
    std::string folder =
        (std::filesystem::temp_directory_path() / "ordinel-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    directory_ = folder;
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
    platform::Reset();
  }

  static void WriteMusic() {
    // A chord held for a minute: longer than the run, so that quitting cuts it off.
    ASSERT_TRUE(midi_builder::Write("music.mid", midi_builder::File(0, 96,
                                                                    {Track()
                                                                         .Event(0, {0xC0, 19})
                                                                         .Event(0, {0x90, 48, 100})
                                                                         .Event(0, {0x90, 55, 100})
                                                                         .End(120 * 96)})));
  }

  static int RunUntil(std::uint32_t tick, host::EventKind quit = host::EventKind::KeyDown) {
    headless::ScheduleEvent(tick, host::Event{quit, VK_ESCAPE});
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
  }

  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

// WinMain allocates effects that live until the process ends, so each case runs the program once,
// in a process of its own under ctest.

// Escape, or the close box, while the music plays on: the program ends with the music stopped,
// the audio stream closed and no thread left.
class QuitTest : public ProgramTest, public ::testing::WithParamInterface<host::EventKind> {};

TEST_P(QuitTest, QuittingDuringTheFirstEffectStopsTheMusicAndLeavesNothingBehind) {
  if (platform::FindSoundFont().empty()) {
    GTEST_SKIP() << "no General MIDI SoundFont installed";
  }
  WriteMusic();
  const std::size_t threads = Threads();
  EXPECT_EQ(RunUntil(700, GetParam()), 0);
  const std::uint32_t ended = headless::Now();
  EXPECT_EQ(musicDevice, 0u);
  EXPECT_FALSE(headless::AudioOpen());
  EXPECT_EQ(Threads(), threads);
  EXPECT_TRUE(headless::MessageBoxes().empty());

  // The music sounded while the frames were shown and was silent once the program had ended.
  headless::Advance(500);
  headless::RenderAudio();
  const headless::AudioCapture& audio = headless::Audio();
  ASSERT_GT(audio.frames, 0u);
  ASSERT_FALSE(headless::Frames().empty());
  const headless::Frame& last = headless::Frames().back();
  EXPECT_EQ(last.audioFrame, headless::AudioFrameAt(last.tick));
  EXPECT_LT(ended - last.tick, 50u);  // within a few frames
  headless::AudioCapture before = audio;
  before.samples.resize(2 * last.audioFrame);
  EXPECT_TRUE(Sounds(before));
  headless::AudioCapture after = audio;
  after.samples.erase(
      after.samples.begin(),
      after.samples.begin() + 2 * static_cast<std::ptrdiff_t>(headless::AudioFrameAt(ended)));
  EXPECT_FALSE(Sounds(after));
}

INSTANTIATE_TEST_SUITE_P(Music, QuitTest,
                         ::testing::Values(host::EventKind::KeyDown, host::EventKind::Close),
                         [](const auto& test) {
                           return test.param == host::EventKind::KeyDown ? "Escape" : "CloseBox";
                         });

struct Missing {
  const char* name;
  bool file;
  bool soundFont;
  bool audio;
};

class SilenceTest : public ProgramTest, public ::testing::WithParamInterface<Missing> {};

TEST_P(SilenceTest, RunsInSilenceAndSaysNothing) {
  const Missing& c = GetParam();
  if (c.file) {
    WriteMusic();
  }
  if (!c.soundFont) {
    platform::SetSoundFontCandidates({});
  }
  headless::SetAudioAvailable(c.audio);
  EXPECT_EQ(RunUntil(500), 0);
  EXPECT_GT(headless::PresentCount(), 10u);  // the effect ran
  EXPECT_TRUE(headless::MessageBoxes().empty());
  EXPECT_EQ(musicDevice, 0u);
  EXPECT_EQ(headless::Audio().sampleRate, 0);  // no stream was ever opened
}

INSTANTIATE_TEST_SUITE_P(Music, SilenceTest,
                         ::testing::Values(Missing{"NoMusicFile", false, true, true},
                                           Missing{"NoSoundFont", true, false, true},
                                           Missing{"NoAudioOutput", true, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
