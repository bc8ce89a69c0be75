// The headless host: a virtual clock, scripted input and every presented frame kept in memory.
// Tests and tools drive it through these calls; the program itself never sees them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosts/host.h"

namespace headless {

struct Frame {
  std::uint32_t tick = 0;  // the last clock reading before it was presented
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width × height, top row first
  std::array<std::uint32_t, 256> palette{};
  // The captured audio up to this frame's tick: the sound frame that plays as it appears.
  std::uint64_t audioFrame = 0;

  std::uint32_t ColourAt(int column, int row) const {
    return palette[indices[static_cast<std::size_t>(row) * width + column]];
  }
};

struct MessageBox {
  std::string caption;
  std::string text;
};

struct WindowState {
  bool open = false;
  bool visible = false;
  bool focused = false;
  std::string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The sound as the speaker would play it, from the opening of the first audio stream on: the
// stream's samples while it runs, silence while it is paused or closed. Sample frame n belongs to
// the clock time startTick + n × 1000 / sampleRate milliseconds.
struct AudioCapture {
  int sampleRate = 0;  // 0 until a stream has been opened
  std::uint32_t startTick = 0;
  std::vector<float> samples;  // interleaved left, right
  std::uint64_t frames = 0;    // rendered so far, kept or not

  float Left(std::size_t frame) const { return samples[2 * frame]; }
  float Right(std::size_t frame) const { return samples[2 * frame + 1]; }
};

// Back to the state at process start: clock 0 advancing 1 ms per read, a 1280 × 1024 screen, no
// window, nothing scripted or recorded, the newest 16 frames kept, audio output available and
// every captured sample kept.
void Reset();

// Every read of the clock returns its value and then advances it by the step, so a busy wait on it
// ends: a paced frame takes exactly its pacing interval of virtual time.
void SetTicks(std::uint32_t now);
std::uint32_t Now();  // the clock's value, without advancing it
void SetTickStep(std::uint32_t step);
void Advance(std::uint32_t milliseconds);

// Input: an event pending now, or one that becomes pending once the clock reaches a time. Waiting
// with nothing pending moves the clock to the next scheduled event.
void PushEvent(const host::Event& event);
void ScheduleEvent(std::uint32_t at, const host::Event& event);
std::size_t PendingEvents();
// Called when the program waits for input and nothing is scheduled; by default it reports the
// stall on standard error and aborts, so that a test fails at once instead of hanging.
void OnStall(std::function<void()> handler);

void SetScreen(int width, int height);
// Without a display, opening the window and showing message boxes fail.
void SetDisplayAvailable(bool available);
WindowState Window();

const std::vector<MessageBox>& MessageBoxes();

std::size_t PresentCount();
void KeepFrames(std::size_t count);
const std::deque<Frame>& Frames();
// Called with every presented frame, before it is stored.
void OnPresent(std::function<void(const Frame&)> callback);

// Audio. The stream runs at the rate the program asks for and is rendered on demand, never ahead
// of the clock: when a frame is presented (up to the frame's tick, before OnPresent sees it), when
// the stream starts or closes, and when RenderAudio is called.
void SetAudioAvailable(bool available);  // without audio output, OpenAudio fails
bool AudioOpen();
// Renders the stream up to the clock's current value, without advancing it.
void RenderAudio();
const AudioCapture& Audio();
// The capture's frame index at a clock time (0 before the capture starts).
std::uint64_t AudioFrameAt(std::uint32_t tick);
// Without keeping, samples are only handed to the OnAudio callback, for long captures.
void KeepAudio(bool keep);
// Called with every stretch of newly rendered frames, in order, first being its index.
void OnAudio(
    std::function<void(const float* samples, std::size_t frames, std::uint64_t first)> callback);

}  // namespace headless
