// The real host's audio stream, on SDL's silent driver asked for by name.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/hosts/host.h"
#include "tests/support/threads.h"

namespace {

using test_support::Threads;

// The callback adds to this while the test thread reads it, so the count is atomic.
struct Counter {
  std::atomic<long> frames = 0;
};

void CountAndFill(void* context, float* samples, int frames) {
  // Each frame is two floats, so 4096 frames fill 8192 samples, while the counter counts frames.
  std::fill(samples, samples + 2 * frames, 0.5f);
  static_cast<Counter*>(context)->frames += frames;
}

// Polls instead of blocking, so a stream that never renders fails the test after five seconds
// rather than hanging it.
bool WaitFor(const std::atomic<long>& value, long atLeast) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (value.load() < atLeast) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SdlAudioTest, StreamRendersOnlyBetweenStartAndCloseAndLeavesNoThread) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  // Taken before the stream opens, as the baseline for the thread count after closing.
  const std::size_t threads = Threads();
  Counter counter;
  // The callback gets a pointer to a local, so the stream must be closed before the test returns.
  const int rate = host::OpenAudio(44100, CountAndFill, &counter);
  ASSERT_GT(rate, 0);
  EXPECT_EQ(host::OpenAudio(44100, CountAndFill, &counter), 0) << "a second stream";
  // Gives a stream that wrongly runs unstarted time to show itself in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(counter.frames.load(), 0) << "rendered while paused";

  host::StartAudio();
  // About 93 ms of sound at 44100 Hz, far inside the five-second limit.
  EXPECT_TRUE(WaitFor(counter.frames, 4096));
  host::CloseAudio();
  const long closed = counter.frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(counter.frames.load(), closed) << "rendered after closing";
  EXPECT_EQ(Threads(), threads);
  host::CloseAudio();  // closing again does nothing

  // The stream opens again once closed.
  ASSERT_GT(host::OpenAudio(44100, CountAndFill, &counter), 0);
  host::CloseAudio();  // never started: nothing to fade, no waiting
  host::Shutdown();
}

TEST(SdlAudioTest, NoAudioOutputMeansNoStream) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  Counter counter;
  EXPECT_EQ(host::OpenAudio(44100, CountAndFill, &counter), 0);
  // With no stream open, starting and closing must still be harmless and render nothing.
  host::StartAudio();
  host::CloseAudio();
  EXPECT_EQ(counter.frames.load(), 0);
  host::Shutdown();
}

}  // namespace
