// The headless host's audio: the stream rendered on demand, never ahead of the clock, into a
// capture of the sound as the speaker would play it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/headless/headless_state.h"
#include "platform/hosts/host.h"

namespace {

// Apart from the rest, so that the stream's render may read the clock and post messages while
// the audio is being brought up to date.
struct AudioState {
  std::mutex mutex;  // held while rendering
  bool available = true;
  bool open = false;
  bool running = false;
  // Set and cleared together with open under the mutex; OpenAudio refuses a null one, so it can be
  // called whenever open and running hold.
  host::AudioRender render = nullptr;
  void* context = nullptr;
  headless::AudioCapture capture;
  bool keep = true;
  std::function<void(const float*, std::size_t, std::uint64_t)> onAudio;
};

AudioState& GetAudio() {
  static AudioState audio;
  return audio;
}

// The signed difference carries a capture across the clock's wrap and gives 0 for a tick before
// its start. The division rounds down: 10 ms at 22050 Hz is frame 220, not 220.5.
std::uint64_t FrameAt(const headless::AudioCapture& capture, std::uint32_t tick) {
  const auto since = static_cast<std::int32_t>(tick - capture.startTick);
  if (capture.sampleRate == 0 || since <= 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(since) * static_cast<std::uint64_t>(capture.sampleRate) / 1000;
}

}  // namespace

namespace headless::internal {

void RenderAudioTo(std::uint32_t tick) {
  // One flag per thread: a nested call from the stream's own render returns here, before it would
  // lock the mutex its thread already holds. Other threads wait at the lock instead.
  thread_local bool rendering = false;
  if (rendering) {
    return;
  }
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  rendering = true;
  headless::AudioCapture& capture = audio.capture;
  const std::uint64_t target = FrameAt(capture, tick);
  constexpr std::uint64_t kChunk = 1024;
  std::vector<float> buffer;
  // A target at or behind what is already rendered does nothing, so a clock set back never renders
  // a stretch twice. With 2500 frames due, the passes take 1024, 1024 and 452.
  while (capture.frames < target) {
    const std::uint64_t count = std::min(kChunk, target - capture.frames);
    // Two floats per frame, zeroed on each pass, so a paused or closed stream leaves silence of
    // the right length.
    buffer.assign(2 * count, 0.0f);
    if (audio.open && audio.running) {
      audio.render(audio.context, buffer.data(), static_cast<int>(count));
    }
    if (audio.keep) {
      capture.samples.insert(capture.samples.end(), buffer.begin(), buffer.end());
    }
    if (audio.onAudio) {
      audio.onAudio(buffer.data(), count, capture.frames);
    }
    // Advanced only after the callback, which thereby gets the index of the chunk's first frame,
    // and advanced even when no samples are kept.
    capture.frames += count;
  }
  rendering = false;
}

void ResetAudio() {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.available = true;
  audio.open = false;
  audio.running = false;
  audio.render = nullptr;
  audio.context = nullptr;
  // The rate returns to 0, so the next OpenAudio fixes the rate and start tick anew.
  audio.capture = AudioCapture{};
  audio.keep = true;
  audio.onAudio = nullptr;
}

}  // namespace headless::internal

using headless::internal::RenderAudioTo;

namespace headless {

void SetAudioAvailable(bool available) {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.available = available;
}

bool AudioOpen() {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  return audio.open;
}

void RenderAudio() {
  RenderAudioTo(Now());
}

const AudioCapture& Audio() {
  return GetAudio().capture;
}

std::uint64_t AudioFrameAt(std::uint32_t tick) {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  return FrameAt(audio.capture, tick);
}

// Samples already kept stay. While keeping is off, frames goes on counting but samples does not
// grow.
void KeepAudio(bool keep) {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.keep = keep;
}

void OnAudio(std::function<void(const float*, std::size_t, std::uint64_t)> callback) {
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.onAudio = std::move(callback);
}

}  // namespace headless

namespace host {

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  const std::uint32_t now = headless::Now();
  // Done before the lock below, since it takes the same mutex. Before the first stream the rate is
  // 0 and nothing is rendered.
  RenderAudioTo(now);  // the silence before this stream
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  if (!audio.available || audio.open || wantedSampleRate <= 0 || render == nullptr) {
    return 0;
  }
  // The output keeps the rate of its first stream, so the capture is one timeline.
  if (audio.capture.sampleRate == 0) {
    audio.capture.sampleRate = wantedSampleRate;
    audio.capture.startTick = now;
  }
  audio.open = true;
  audio.running = false;
  audio.render = render;
  audio.context = context;
  // May differ from the wanted rate: after a first stream at 44100, a later one asking for 22050
  // is told 44100 and must render at that.
  return audio.capture.sampleRate;
}

void StartAudio() {
  RenderAudioTo(headless::Now());
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  // Without an open stream this stays false, so starting is then harmless. The time before the
  // call has already been rendered as silence.
  audio.running = audio.open;
}

void CloseAudio() {
  // Rendered while the stream is still set, so its sound runs up to the moment of closing.
  // Rendering holds the mutex, so once the fields below are cleared no render call can follow.
  RenderAudioTo(headless::Now());
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.open = false;
  audio.running = false;
  audio.render = nullptr;
  audio.context = nullptr;
}

}  // namespace host
