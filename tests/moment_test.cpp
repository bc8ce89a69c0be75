// The one driver of a chosen moment against the real thing: frames 0 to 1700 of every effect drawn
// through CMoment and through the effect's own Run on the headless host's clock are the same,
// frame for frame, in the logical frame and on the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "shell/window.h"
#include "tests/support/fnv1a.h"

namespace {

// Whole seconds of this uptime are the same one reading later, as the tunnel takes them.
constexpr std::uint32_t kStart = 1'000'500;
constexpr std::uint32_t kSeed = 7;

struct Shown {
  std::uint64_t frame = 0;   // the logical frame, before the dither
  std::uint64_t screen = 0;  // the surface's palette indices

  bool operator==(const Shown&) const = default;
};

class MomentTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::filesystem::current_path(ORDINEL_ASSETS_DIR);
    platform::Reset();
    headless::Reset();
    headless::KeepFrames(0);
    display_ = std::make_unique<CDisplayTwo>();
    display_->Create();
    display_->Clear(0, 0, 0);
    record_ = [this](const headless::Frame& frame) {
      test_support::Fnv1a64 frameHash;
      frameHash.Add(display_->frame, sizeof display_->frame);
      test_support::Fnv1a64 screenHash;
      screenHash.Add(frame.indices.data(), frame.indices.size());
      shown_.push_back(Shown{frameHash.value, screenHash.value});
    };
    headless::OnPresent(record_);
  }
  void TearDown() override {
    headless::OnPresent(nullptr);
    OverrideRandomSeed(std::nullopt);
  }

  const EffectEntry& Effect() const { return *FindEffect(GetParam()); }

  std::unique_ptr<CDisplayTwo> display_;
  std::function<void(const headless::Frame&)> record_;
  std::vector<Shown> shown_;
};

TEST_P(MomentTest, DrawsTheFramesOfItsOwnRun) {
  const EffectEntry& effect = Effect();
  CWindow window("Ordinel", 640, 400);

  // The real run, on a clock that shows kStart + 1 + 10 k at frame k's reading: Run reads the
  // clock once to start, and once for its budget after each copy. Its last present is the black
  // closing frame.
  ResetRandom();
  OverrideRandomSeed(kSeed);
  effect.make();
  effect.init(display_.get());
  headless::OnPresent([this](const headless::Frame& frame) {
    record_(frame);
    headless::SetTicks(kStart + kFrameInterval * static_cast<std::uint32_t>(shown_.size()));
  });
  headless::SetTicks(kStart);
  ASSERT_TRUE(effect.run(&window, display_.get(), effect.seconds));
  std::vector<Shown> run = shown_;
  run.pop_back();
  ASSERT_GE(run.size(), 1700U);

  shown_.clear();
  headless::OnPresent(record_);
  display_->Clear(0, 0, 0);
  CMoment moment(effect, display_.get(), kStart + 1, kSeed);
  moment.Show(&window, static_cast<std::uint32_t>(run.size()));
  ASSERT_EQ(shown_.size(), run.size());
  for (std::size_t k = 0; k < run.size(); ++k) {
    ASSERT_EQ(shown_[k], run[k]) << effect.name << " frame " << k;
  }
}

// Frames asked for out of order, or one alone, are those of the same run.
TEST_P(MomentTest, AnyFrameIsTheSameFrameAfterAJump) {
  const EffectEntry& effect = Effect();
  CWindow window("Ordinel", 640, 400);
  CMoment moment(effect, display_.get(), kStart, kSeed);
  moment.Show(&window, 1000);
  const std::vector<Shown> run = shown_;

  for (const std::uint32_t frame : {999U, 250U, 0U, 731U}) {
    shown_.clear();
    moment.Draw(frame);
    display_->Update(window.hwnd);
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].frame, run[frame].frame) << effect.name << " frame " << frame;
  }
}

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const EffectEntry& effect : Effects()) {
    names.emplace_back(effect.name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, MomentTest, ::testing::ValuesIn(EffectNames()),
                         [](const auto& param) { return param.param; });

}  // namespace
