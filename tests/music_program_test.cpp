// The whole program on the headless host, with and without its music.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/music.h"
#include "app/window.h"
#include "platform/headless_host.h"
#include "platform/soundfont.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "tests/midi_builder.h"

namespace {

using midi_builder::Track;

std::size_t Threads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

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
    directory_ = std::filesystem::temp_directory_path() /
                 ("ordinel-program-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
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

// Escape, or the close box, while the music plays on: the program ends with the music stopped,
// the audio stream closed and no thread left.
TEST_F(ProgramTest, QuittingDuringTheFirstEffectStopsTheMusicAndLeavesNothingBehind) {
  if (platform::FindSoundFont().empty()) {
    GTEST_SKIP() << "no General MIDI SoundFont installed";
  }
  for (const host::EventKind quit : {host::EventKind::KeyDown, host::EventKind::Close}) {
    SCOPED_TRACE(quit == host::EventKind::KeyDown ? "Escape" : "close box");
    platform::Reset();
    headless::Reset();
    keyState[VK_ESCAPE] = 0;
    WriteMusic();
    const std::size_t threads = Threads();
    EXPECT_EQ(RunUntil(700, quit), 0);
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
}

TEST_F(ProgramTest, RunsInSilenceWithoutMusicFileSoundFontOrAudioOutput) {
  struct Case {
    const char* name;
    bool file;
    bool soundFont;
    bool audio;
  };
  for (const Case& c :
       {Case{"no music.mid", false, true, true}, Case{"no SoundFont", true, false, true},
        Case{"no audio output", true, true, false}}) {
    SCOPED_TRACE(c.name);
    platform::Reset();
    headless::Reset();
    keyState[VK_ESCAPE] = 0;  // still down from the run before
    std::filesystem::remove("music.mid");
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
}

}  // namespace
