// The headless host's audio: rendered on demand, in step with the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/host.h"

namespace {

// A stream whose every sample is the number of frames it has rendered before, so that any
// sample shows where in the stream it came from.
struct Ramp {
  long rendered = 0;
};

void RenderRamp(void* context, float* samples, int frames) {
  auto* ramp = static_cast<Ramp*>(context);
  for (int i = 0; i < frames; ++i) {
    samples[2 * i] = static_cast<float>(ramp->rendered + 1);
    samples[2 * i + 1] = -static_cast<float>(ramp->rendered + 1);
    ++ramp->rendered;
  }
}

class HeadlessAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override {
    host::CloseAudio();
    headless::Reset();
  }
};

TEST_F(HeadlessAudioTest, CaptureFollowsTheClockThroughPauseRunAndClose) {
  headless::SetTicks(1000);
  Ramp ramp;
  ASSERT_EQ(host::OpenAudio(48000, RenderRamp, &ramp), 48000);
  EXPECT_TRUE(headless::AudioOpen());
  headless::Advance(10);  // paused: 480 frames of silence
  host::StartAudio();
  headless::Advance(20);  // running: 960 frames of the stream
  headless::RenderAudio();
  host::CloseAudio();
  headless::Advance(5);  // closed: 240 frames of silence
  headless::RenderAudio();

  const headless::AudioCapture& audio = headless::Audio();
  EXPECT_EQ(audio.sampleRate, 48000);
  EXPECT_EQ(audio.startTick, 1000u);
  ASSERT_EQ(audio.frames, 480u + 960u + 240u);
  ASSERT_EQ(audio.samples.size(), 2 * audio.frames);
  EXPECT_EQ(ramp.rendered, 960);
  for (std::size_t frame = 0; frame < audio.frames; ++frame) {
    const bool running = frame >= 480 && frame < 1440;
    const float expected = running ? static_cast<float>(frame - 480 + 1) : 0.0f;
    ASSERT_EQ(audio.Left(frame), expected) << frame;
    ASSERT_EQ(audio.Right(frame), -expected) << frame;
  }
  EXPECT_EQ(headless::AudioFrameAt(999), 0u);
  EXPECT_EQ(headless::AudioFrameAt(1010), 480u);
  EXPECT_FALSE(headless::AudioOpen());
}

// Each presented frame carries the capture's position at its tick, and the audio up to it has
// been rendered before the frame is handed on: a capture tool writes both in step.
TEST_F(HeadlessAudioTest, FramesCarryTheAudioPositionAtTheirTick) {
  Ramp ramp;
  ASSERT_EQ(host::OpenAudio(44100, RenderRamp, &ramp), 44100);
  host::StartAudio();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;  // frame's position, frames rendered
  headless::OnPresent([&](const headless::Frame& frame) {
    seen.emplace_back(frame.audioFrame, headless::Audio().frames);
  });
  const std::uint8_t pixel = 0;
  const std::uint32_t palette[256] = {};
  // A frame's moment is the clock reading taken before its copy, as the display takes one.
  headless::SetTickStep(0);
  for (const std::uint32_t step : {7u, 10u, 3u}) {
    headless::Advance(step);
    host::Ticks();
    host::Present(&pixel, 1, palette, 0, 0, 1, 1);
  }
  ASSERT_EQ(seen.size(), 3u);
  // 7 ms, 17 ms and 20 ms at 44.1 frames per millisecond, rounded down.
  EXPECT_EQ(seen[0], std::make_pair(std::uint64_t{308}, std::uint64_t{308}));
  EXPECT_EQ(seen[1], std::make_pair(std::uint64_t{749}, std::uint64_t{749}));
  EXPECT_EQ(seen[2], std::make_pair(std::uint64_t{882}, std::uint64_t{882}));
}

TEST_F(HeadlessAudioTest, LongCapturesCanStreamInsteadOfBeingKept) {
  Ramp ramp;
  ASSERT_GT(host::OpenAudio(44100, RenderRamp, &ramp), 0);
  host::StartAudio();
  headless::KeepAudio(false);
  std::uint64_t next = 0;
  bool inOrder = true;
  headless::OnAudio([&](const float* samples, std::size_t frames, std::uint64_t first) {
    inOrder = inOrder && first == next && samples[0] == static_cast<float>(first + 1);
    next = first + frames;
  });
  headless::Advance(1000);
  headless::RenderAudio();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next, 44100u);
  EXPECT_EQ(headless::Audio().frames, 44100u);
  EXPECT_TRUE(headless::Audio().samples.empty());
}

TEST_F(HeadlessAudioTest, OneStreamAtATimeAndNoneWithoutAudioOutput) {
  Ramp ramp;
  ASSERT_GT(host::OpenAudio(44100, RenderRamp, &ramp), 0);
  EXPECT_EQ(host::OpenAudio(44100, RenderRamp, &ramp), 0);
  host::CloseAudio();
  // The output keeps the rate of its first stream.
  EXPECT_EQ(host::OpenAudio(22050, RenderRamp, &ramp), 44100);
  host::CloseAudio();
  headless::SetAudioAvailable(false);
  EXPECT_EQ(host::OpenAudio(44100, RenderRamp, &ramp), 0);
}

}  // namespace
