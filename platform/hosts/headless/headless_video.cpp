// The headless host's window: the screen, the one window's state, every presented frame (the
// newest kept) and the message boxes, all in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/headless/headless_state.h"
#include "platform/hosts/host.h"

using headless::internal::GetState;
using headless::internal::RenderAudioTo;
using headless::internal::State;

namespace headless {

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

// Drops the oldest frames at once when the new limit is lower; 0 empties the store and stops
// further storing.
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

// Fails without touching the existing window if one is open already. A new one starts hidden and
// unfocused until ShowWindow and FocusWindow are called.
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
  // Has no effect on a closed window, which stays invisible.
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

// Works in two locked steps, with the audio, the copying and the callback between them outside the
// state lock.
void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height) {
  State& state = GetState();
  headless::Frame frame;
  std::function<void(const headless::Frame&)> callback;
  {
    std::lock_guard lock(state.mutex);
    ++state.presents;
    // The present is counted, but with nobody to receive the frame the copying is skipped, and so
    // is bringing the audio up to date.
    if (state.keep == 0 && !state.onPresent) {
      return;
    }
    // The last value the program read, not now, which has already moved on: with a step of 1, a
    // reading of 40 leaves now at 41 and the frame gets 40.
    frame.tick = state.lastRead;
    // Copied so that it can run without the lock and itself call functions that take it, such as
    // Window or KeepFrames.
    callback = state.onPresent;
  }
  // Must run with the state lock released, because the stream's render may read the clock, which
  // takes that lock.
  RenderAudioTo(frame.tick);
  frame.audioFrame = headless::AudioFrameAt(frame.tick);
  frame.x = x;
  frame.y = y;
  frame.width = width;
  frame.height = height;
  frame.indices.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    // Rows are packed to width whatever the pitch. With width 640 and pitch -640, row 2 is read
    // 1280 bytes before pixels and stored at index 1280.
    std::copy_n(pixels + static_cast<std::ptrdiff_t>(row) * pitch, width,
                frame.indices.begin() + static_cast<std::ptrdiff_t>(row) * width);
  }
  std::copy_n(palette, 256, frame.palette.begin());
  if (callback) {
    callback(frame);
  }
  std::lock_guard lock(state.mutex);
  // Read again under the new lock, as the callback may have changed the limit.
  if (state.keep == 0) {
    return;
  }
  // Equality is enough: KeepFrames trims to its limit and each present adds one frame, so the
  // store never exceeds keep.
  if (state.frames.size() == state.keep) {
    state.frames.pop_front();
  }
  state.frames.push_back(std::move(frame));
}

// The box is recorded even when the result is false.
bool ShowMessageBox(const char* caption, const char* text) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.boxes.push_back(headless::MessageBox{caption, text});
  // Recorded for the tests; where there is no display, the caller also writes it out.
  return state.displayAvailable;
}

}  // namespace host
