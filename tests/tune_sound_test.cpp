// The committed tune as the demo sounds: rendered offline through the program's own sequencer and
// FluidSynth settings, then metered section by section (one section a scene: its 17 s and its
// closing black frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "display/display.h"
#include "tests/sound_figures.h"
#include "tests/tune_render.h"

namespace {

constexpr double kScene = 17.0 + kFrameInterval / 1000.0;
constexpr int kSections = 5;

class TuneSoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sound_ = tune_render::RenderTune(std::string(ORDINEL_ASSETS_DIR) + "/music.mid");
    if (!sound_) {
      return;
    }
    const int rate = sound_->sampleRate;
    for (int i = 0; i < kSections; ++i) {
      const auto first = static_cast<std::size_t>(i * kScene * rate);
      const std::size_t count =
          i + 1 == kSections ? sound_->Frames() : static_cast<std::size_t>(kScene * rate);
      sections_[i] = sound_figures::Measure(sound_->samples, rate, first, count);
    }
    whole_ = sound_figures::Measure(sound_->samples, rate, 0, sound_->Frames());
    std::printf("section  LUFS   mono loss  correlation  mean L    mean R    true peak\n");
    for (int i = 0; i <= kSections; ++i) {
      const sound_figures::Stretch& s = i < kSections ? sections_[i] : whole_;
      std::printf("%-7s %6.1f  %6.2f dB   %6.2f      %+.4f  %+.4f  %6.2f dBFS\n",
                  i < kSections ? std::to_string(i + 1).c_str() : "whole", s.loudness, s.monoLoss,
                  s.correlation, s.meanLeft, s.meanRight, s.truePeak);
    }
    std::printf("last sample above -60 dBFS at %.3f s; the file ends at %.3f s\n",
                sound_figures::LastAbove(sound_->samples, rate, -60.0), sound_->fileLength);
  }
  void SetUp() override {
    if (!sound_) {
      GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
  }

  static std::optional<tune_render::Sound> sound_;
  static sound_figures::Stretch sections_[kSections];
  static sound_figures::Stretch whole_;
};

std::optional<tune_render::Sound> TuneSoundTest::sound_;
sound_figures::Stretch TuneSoundTest::sections_[kSections];
sound_figures::Stretch TuneSoundTest::whole_;

TEST_F(TuneSoundTest, EverySectionHoldsTogetherInMono) {
  for (int i = 0; i < kSections; ++i) {
    SCOPED_TRACE("section " + std::to_string(i + 1));
    EXPECT_LE(sections_[i].monoLoss, 2.0);
    EXPECT_GT(sections_[i].correlation, 0.0);
  }
}

TEST_F(TuneSoundTest, NoSectionCarriesADcOffset) {
  for (int i = 0; i < kSections; ++i) {
    SCOPED_TRACE("section " + std::to_string(i + 1));
    EXPECT_LE(std::fabs(sections_[i].meanLeft), 0.005);
    EXPECT_LE(std::fabs(sections_[i].meanRight), 0.005);
  }
}

TEST_F(TuneSoundTest, LoudnessIsEvenWithHeadroom) {
  EXPECT_NEAR(whole_.loudness, -16.0, 1.5);
  EXPECT_LE(whole_.truePeak, -1.0);
  double loudest = -HUGE_VAL;
  for (const auto& section : sections_) {
    loudest = std::max(loudest, section.loudness);
  }
  for (int i = 0; i < kSections; ++i) {
    EXPECT_GE(sections_[i].loudness, loudest - 6.0) << "section " << i + 1;
  }
}

// The sound grows from the intro to the theme and peaks in the finale; the interlude between
// them is the breather.
TEST_F(TuneSoundTest, LoudnessBuildsFromTheIntroToTheFinale) {
  EXPECT_LT(sections_[0].loudness, sections_[1].loudness - 1.0) << "the intro is not quieter";
  for (int i = 0; i + 1 < kSections; ++i) {
    EXPECT_LT(sections_[i].loudness, sections_[kSections - 1].loudness)
        << "section " << i + 1 << " is as loud as the finale";
  }
  EXPECT_GT(sections_[3].loudness, sections_[1].loudness) << "the drive is under the theme";
}

// The program starts its music a few milliseconds into the demo, which cuts at about 85.05 s:
// every note's sound must have died away before 85 s.
TEST_F(TuneSoundTest, SoundDiesAwayBeforeTheDemoEnds) {
  EXPECT_LT(sound_figures::LastAbove(sound_->samples, sound_->sampleRate, -60.0), 84.95);
  // The closing chord rings at full strength from its start to 84.6 s, as THE END settles in the
  // middle of the frame.
  for (const double from : {83.3, 84.4}) {
    const auto first = static_cast<std::size_t>(from * sound_->sampleRate);
    EXPECT_GT(sound_figures::Measure(sound_->samples, sound_->sampleRate, first,
                                     static_cast<std::size_t>(0.2 * sound_->sampleRate))
                  .truePeak,
              -12.0)
        << from << " s";
  }
}

}  // namespace
