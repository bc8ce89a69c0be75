#include "platform/hosts/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

struct Scheduled {
  std::uint32_t at;
  host::Event event;
};

struct State {
  std::mutex mutex;
  std::uint32_t now = 0;
  std::uint32_t lastRead = 0;
  std::uint32_t step = 1;
  std::deque<Scheduled> events;  // in order of time; equal times in order of scheduling
  bool woken = false;
  std::function<void()> stall;
  int screenWidth = 1280;
  int screenHeight = 1024;
  bool displayAvailable = true;
  headless::WindowState window;
  std::vector<headless::MessageBox> boxes;
  std::size_t presents = 0;
  std::size_t keep = 16;
  std::deque<headless::Frame> frames;
  std::function<void(const headless::Frame&)> onPresent;
};

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

// Apart from the rest, so that the stream's render may read the clock and post messages while
// the audio is being brought up to date.
struct AudioState {
  std::mutex mutex;  // held while rendering
  bool available = true;
  bool open = false;
  bool running = false;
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

std::uint64_t FrameAt(const headless::AudioCapture& capture, std::uint32_t tick) {
  const auto since = static_cast<std::int32_t>(tick - capture.startTick);
  if (capture.sampleRate == 0 || since <= 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(since) * static_cast<std::uint64_t>(capture.sampleRate) / 1000;
}

// Renders the capture up to a clock time. A render that reads the clock or presents a frame from
// inside the stream's own render does not start another.
void RenderAudioTo(std::uint32_t tick) {
  thread_local bool rendering = false;
  if (rendering) {
    return;
  }
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  rendering = true;
  headless::AudioCapture& capture = audio.capture;
  const std::uint64_t target = FrameAt(capture, tick);
  constexpr std::uint64_t chunk = 1024;
  std::vector<float> buffer;
  while (capture.frames < target) {
    const std::uint64_t count = std::min(chunk, target - capture.frames);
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
    capture.frames += count;
  }
  rendering = false;
}

// Time differences in the wrapping 32-bit clock, as the program itself takes them.
bool Reached(std::uint32_t now, std::uint32_t at) {
  return static_cast<std::int32_t>(now - at) >= 0;
}

void DefaultStall() {
  std::fputs("headless host: the program waits for input and none is scheduled\n", stderr);
  std::abort();
}

}  // namespace

namespace headless {

void Reset() {
  {
    AudioState& audio = GetAudio();
    std::lock_guard lock(audio.mutex);
    audio.available = true;
    audio.open = false;
    audio.running = false;
    audio.render = nullptr;
    audio.context = nullptr;
    audio.capture = AudioCapture{};
    audio.keep = true;
    audio.onAudio = nullptr;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now = 0;
  state.lastRead = 0;
  state.step = 1;
  state.events.clear();
  state.woken = false;
  state.stall = nullptr;
  state.screenWidth = 1280;
  state.screenHeight = 1024;
  state.displayAvailable = true;
  state.window = WindowState{};
  state.boxes.clear();
  state.presents = 0;
  state.keep = 16;
  state.frames.clear();
  state.onPresent = nullptr;
}

void SetTicks(std::uint32_t now) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now = now;
}

std::uint32_t Now() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.now;
}

void SetTickStep(std::uint32_t step) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.step = step;
}

void Advance(std::uint32_t milliseconds) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now += milliseconds;
}

void PushEvent(const host::Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  // Pending now: ahead of anything scheduled for later, behind what is already due.
  auto later = std::find_if(state.events.begin(), state.events.end(),
                            [&](const Scheduled& s) { return !Reached(state.now, s.at); });
  state.events.insert(later, Scheduled{state.now, event});
}

void ScheduleEvent(std::uint32_t at, const host::Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto after = std::find_if(state.events.begin(), state.events.end(), [&](const Scheduled& s) {
    return static_cast<std::int32_t>(s.at - at) > 0;
  });
  state.events.insert(after, Scheduled{at, event});
}

std::size_t PendingEvents() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.events.size();
}

void OnStall(std::function<void()> handler) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.stall = std::move(handler);
}

void SetScreen(int width, int height) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.screenWidth = width;
  state.screenHeight = height;
}

void SetDisplayAvailable(bool available) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.displayAvailable = available;
}

WindowState Window() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.window;
}

const std::vector<MessageBox>& MessageBoxes() {
  return GetState().boxes;
}

std::size_t PresentCount() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.presents;
}

void KeepFrames(std::size_t count) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.keep = count;
  while (state.frames.size() > count) {
    state.frames.pop_front();
  }
}

const std::deque<Frame>& Frames() {
  return GetState().frames;
}

void OnPresent(std::function<void(const Frame&)> callback) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.onPresent = std::move(callback);
}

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

ScreenSize Screen() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.displayAvailable) {
    return ScreenSize{0, 0};
  }
  return ScreenSize{state.screenWidth, state.screenHeight};
}

bool OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.displayAvailable || state.window.open) {
    return false;
  }
  state.window =
      headless::WindowState{true, false, false, title, clientX, clientY, clientWidth, clientHeight};
  return true;
}

void ShowWindow() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.window.visible = state.window.open;
}

void FocusWindow() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.window.focused = state.window.open;
}

void CloseWindow() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.window = headless::WindowState{};
}

bool PollEvent(Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.events.empty() || !Reached(state.now, state.events.front().at)) {
    return false;
  }
  event = state.events.front().event;
  state.events.pop_front();
  return true;
}

void WaitEvent() {
  State& state = GetState();
  std::function<void()> stall;
  {
    std::lock_guard lock(state.mutex);
    if (state.woken) {
      state.woken = false;
      return;
    }
    if (!state.events.empty()) {
      const std::uint32_t at = state.events.front().at;
      if (!Reached(state.now, at)) {
        state.now = at;
      }
      return;
    }
    stall = state.stall;
  }
  if (stall) {
    stall();
  } else {
    DefaultStall();
  }
}

void Wake() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.woken = true;
}

void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height) {
  State& state = GetState();
  headless::Frame frame;
  std::function<void(const headless::Frame&)> callback;
  {
    std::lock_guard lock(state.mutex);
    ++state.presents;
    if (state.keep == 0 && !state.onPresent) {
      return;
    }
    frame.tick = state.lastRead;
    callback = state.onPresent;
  }
  RenderAudioTo(frame.tick);
  frame.audioFrame = headless::AudioFrameAt(frame.tick);
  frame.x = x;
  frame.y = y;
  frame.width = width;
  frame.height = height;
  frame.indices.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    std::copy_n(pixels + static_cast<std::ptrdiff_t>(row) * pitch, width,
                frame.indices.begin() + static_cast<std::ptrdiff_t>(row) * width);
  }
  std::copy_n(palette, 256, frame.palette.begin());
  if (callback) {
    callback(frame);
  }
  std::lock_guard lock(state.mutex);
  if (state.keep == 0) {
    return;
  }
  if (state.frames.size() == state.keep) {
    state.frames.pop_front();
  }
  state.frames.push_back(std::move(frame));
}

bool ShowMessageBox(const char* caption, const char* text) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.boxes.push_back(headless::MessageBox{caption, text});
  // Recorded for the tests; where there is no display, the caller also writes it out.
  return state.displayAvailable;
}

std::uint32_t Ticks() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.lastRead = state.now;
  state.now += state.step;
  return state.lastRead;
}

// The virtual clock moves only when it is read or set.
void RestBeforeNextTick(std::uint32_t /*reading*/) {}

int OpenAudio(int wantedSampleRate, AudioRender render, void* context) {
  const std::uint32_t now = headless::Now();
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
  return audio.capture.sampleRate;
}

void StartAudio() {
  RenderAudioTo(headless::Now());
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.running = audio.open;
}

void CloseAudio() {
  RenderAudioTo(headless::Now());
  AudioState& audio = GetAudio();
  std::lock_guard lock(audio.mutex);
  audio.open = false;
  audio.running = false;
  audio.render = nullptr;
  audio.context = nullptr;
}

void Shutdown() {}

}  // namespace host
