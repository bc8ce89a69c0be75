// The synthesiser made ahead of the sequencer's open: taken only where it was made for the very
// tune, SoundFont and rate the open wants, and then sounding as one made at the open, sample for
// sample; through the sequencer device, the same capture as an open that made its own.
#include "platform/audio/synthesiser_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/internal.h"
#include "platform/testing.h"
#include "shell/music.h"
#include "shell/window.h"
#include "tests/soundfont_builder.h"
#include "tests/support/midi_builder.h"

namespace {

namespace fs = std::filesystem;
namespace sb = soundfont_builder;
using midi_builder::Track;

constexpr int kRate = 44100;
constexpr std::uint16_t kPpq = 96;

// Whatever the path held before is replaced, which lets a test spoil a font that SetUp has
// written.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// One looped waveform played by every key of program 0; the pitch of the wave tells the fonts
// apart.
std::vector<std::uint8_t> Font(int period) {
  sb::Sample sample{"wave", {}, 0, 0};
  // Sixteen whole periods are written and the loop runs from the fourth to the twelfth, so its end
  // meets its start without a jump: a period of 100 gives 1600 points, looped from 400 to 1200.
  for (int i = 0; i < 16 * period; ++i) {
    sample.points.push_back(static_cast<std::int16_t>(
        12000.0 * std::sin(2.0 * 3.14159265358979 * i / static_cast<double>(period))));
  }
  sample.loopStart = 4 * static_cast<std::uint32_t>(period);
  sample.loopEnd = 12 * static_cast<std::uint32_t>(period);
  return sb::Build(
      {{{"lead", 0, 0, {{0, 127, 0, 127, 0}}}}, {{"wave", {{0, 127, 0, 127, 0}}}}, {sample}});
}

// Two notes, the first at the very start.
midi_builder::Bytes Tune(std::uint8_t secondKey) {
  // Each note lasts one quarter of 96 ticks. With no tempo event the MIDI default of half a second
  // a quarter holds, so the tune takes about one second. The second key is what sets two tunes
  // apart.
  return midi_builder::File(0, kPpq,
                            {Track()
                                 .Event(0, {0xC0, 0})
                                 .Event(0, {0x90, 60, 100})
                                 .Event(kPpq, {0x80, 60, 0})
                                 .Event(0, {0x90, secondKey, 90})
                                 .Event(kPpq, {0x80, secondKey, 0})
                                 .End()});
}

// Blocks are kept whole, the last one too, so the result is a multiple of 8192 samples: 4096
// frames of two channels. Equal sizes therefore mean that both renderings took the same number of
// blocks.
std::vector<float> Render(const platform::MidiFile& tune, platform::FluidSynthesiser& synthesiser) {
  platform::Sequencer sequencer(tune, synthesiser, kRate);
  sequencer.Play();
  std::vector<float> samples;
  std::vector<float> block(2 * 4096);
  while (sequencer.Playing()) {
    sequencer.Render(block.data(), 4096);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  return samples;
}

class SynthesiserAheadTest : public ::testing::Test {
 protected:
  // Some tests call this again to start afresh in the middle, so each step must bear repeating:
  // the folder may already exist, and the tunes and fonts are written over.
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    musicDevice = 0;
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    folder_ = fs::temp_directory_path() /
              ("ordinel-ahead-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    tune_ = folder_ / "tune.mid";
    otherTune_ = folder_ / "other.mid";
    font_ = (folder_ / "a.sf2").string();
    otherFont_ = (folder_ / "b.sf2").string();
    ASSERT_TRUE(midi_builder::Write(tune_.string(), Tune(67)));
    ASSERT_TRUE(midi_builder::Write(otherTune_.string(), Tune(64)));
    WriteFile(font_, Font(100));
    WriteFile(otherFont_, Font(80));
    // Start is given no SoundFont, so this list decides which one it finds; the tests then name
    // the same path to Take.
    platform::SetSoundFontCandidates({font_});
    file_ = *platform::ReadMidiFile(tune_.c_str());
  }

  void TearDown() override {
    // The music is stopped before the platform is reset and the files are removed.
    StopMusic();
    platform::Reset();
    fs::remove_all(folder_);
  }

  fs::path folder_, tune_, otherTune_;
  std::string font_, otherFont_;
  platform::MidiFile file_;
};

TEST_F(SynthesiserAheadTest, WhatWasMadeAheadSoundsAsOneMadeAtTheOpen) {
  platform::SynthesiserAhead ahead;
  ahead.Start(tune_, kRate);
  const auto made = ahead.Take(tune_, file_, font_, kRate);
  ASSERT_TRUE(made);
  const auto now = platform::FluidSynthesiser::Create(font_.c_str(), kRate, &file_);
  ASSERT_TRUE(now);

  const std::vector<float> expected = Render(file_, *now);
  const std::vector<float> actual = Render(file_, *made);
  ASSERT_EQ(actual.size(), expected.size());
  std::size_t sounding = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The samples must be equal exactly, without a tolerance. Two samples make a frame, hence the
    // halved index.
    ASSERT_EQ(actual[i], expected[i]) << "at frame " << i / 2;
    // Two silent renderings would also be equal, so samples that can be heard are counted and more
    // than 2000 are required.
    sounding += std::abs(expected[i]) > 1e-3f ? 1 : 0;
  }
  EXPECT_GT(sounding, 2000u);
}

TEST_F(SynthesiserAheadTest, OnlyWhatWasMadeForTheSameTuneSoundFontAndRateIsTaken) {
  const platform::MidiFile otherFile = *platform::ReadMidiFile(otherTune_.c_str());
  struct Case {
    const char* name;
    fs::path tune;
    const platform::MidiFile* file;
    std::string font;
    int rate;
    bool taken;
  };
  // Each refused case differs from what Start was given in one thing. In the third the path is the
  // same but the parsed tune is another, as if the file had changed between the two calls.
  const Case cases[] = {
      {"the same", tune_, &file_, font_, kRate, true},
      {"another path", otherTune_, &file_, font_, kRate, false},
      {"the file read otherwise", tune_, &otherFile, font_, kRate, false},
      {"another SoundFont", tune_, &file_, otherFont_, kRate, false},
      {"another rate", tune_, &file_, font_, 48000, false},
  };
  platform::SynthesiserAhead ahead;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs its own Start, because the Take before it leaves nothing behind.
    ahead.Start(tune_, kRate);
    EXPECT_EQ(ahead.Take(c.tune, *c.file, c.font, c.rate) != nullptr, c.taken);
    // Taken or not, it is gone.
    EXPECT_EQ(ahead.Take(tune_, file_, font_, kRate), nullptr);
  }
}

TEST_F(SynthesiserAheadTest, NothingIsMadeWhereTheTuneOrTheSoundFontCannotBeRead) {
  const std::function<void()> breakages[] = {
      [this] { fs::remove(tune_); },
      [this] { platform::SetSoundFontCandidates({(folder_ / "absent.sf2").string()}); },
      [this] {
        // The font's path still exists and is still the candidate here; its ten bytes are just not
        // a SoundFont.
        WriteFile(font_, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
      },
  };
  for (const auto& breakage : breakages) {
    // This mends what the previous breakage did, so each one is tried alone. It also reads file_
    // while the tune is still there, which leaves Take with valid arguments after the tune is
    // removed.
    SetUp();
    breakage();
    platform::SynthesiserAhead ahead;
    ahead.Start(tune_, kRate);
    EXPECT_EQ(ahead.Take(tune_, file_, font_, kRate), nullptr);
  }
}

// The sequencer device, with the synthesiser made ahead and without, captures the same sound.
TEST_F(SynthesiserAheadTest, TheSequencerSoundsTheSameWithTheSynthesiserMadeAhead) {
  std::vector<float> captures[2];
  for (const bool ahead : {false, true}) {
    // Both passes start from a reset host, so neither capture holds sound or time from the other.
    SetUp();
    const CWindow window("Ordinel", 640, 400);
    if (ahead) {
      platform::PrepareSequencer(tune_.c_str());
    }
    PlayMusic(tune_.c_str(), window.hwnd);
    // SetUp set the device to 0, so another value shows that the open succeeded.
    ASSERT_NE(musicDevice, 0u);
    // The tune lasts about one second, so 1500 ms of the host's time reach past its end.
    headless::Advance(1500);
    headless::RenderAudio();
    StopMusic();
    captures[ahead ? 1 : 0] = headless::Audio().samples;
  }
  // Without this, two empty captures would pass as the same sound.
  ASSERT_FALSE(captures[0].empty());
  EXPECT_EQ(captures[1], captures[0]);
}

}  // namespace
