// What the headless host's services share: the clock, the scripted events, the window and the
// presented frames under one lock, and the bringing of the audio capture up to a clock time. Only
// the host's own files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/host.h"

namespace headless::internal {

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

State& GetState();

// Renders the capture up to a clock time. A render that reads the clock or presents a frame from
// inside the stream's own render does not start another.
void RenderAudioTo(std::uint32_t tick);
// The audio as Reset leaves it: available, no stream, nothing captured, every sample kept.
void ResetAudio();

}  // namespace headless::internal
