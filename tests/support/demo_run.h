// Runs the whole program (WinMain) on the headless host from the current folder and records what
// it presented and what it left behind.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>

#include "app/effect_objects.h"
#include "platform/api/win32.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/music.h"
#include "shell/random.h"
#include "shell/window.h"
#include "tests/support/fnv1a.h"
#include "tests/support/program_reset.h"
#include "tests/support/threads.h"

namespace demo_run {

struct Present {
  std::uint32_t tick = 0;
  std::uint64_t hash = 0;  // of the 640 × 400 palette indices
  bool black = false;      // every index 0
};

struct Options {
  std::uint32_t startTicks = 0;
  // Milliseconds the clock moves per read. 1 is a fast machine (a frame every 10 ms); larger steps
  // are a slow one, with fewer frames per effect.
  std::uint32_t tickStep = 1;
  // Called once the host is reset, before WinMain; may schedule events.
  std::function<void()> beforeStart;
  // Called after every present with the record so far; may push events, change the clock's step.
  std::function<void(const std::vector<Present>&)> onPresent;
};

struct Result {
  int returned = -1;
  std::vector<Present> presents;
  bool windowOpen = true;
  bool classRegistered = true;
  platform::GdiObjects gdi;
  std::size_t imagesLoaded = 0;  // sections held by the effects' images
  bool musicPlayed = false;      // a sequencer was open when the first frame was shown
  bool musicOpen = true;         // a sequencer is still open
  bool audioOpen = true;         // the audio stream is still open
  std::size_t threadsBefore = 0;
  std::size_t threadsAfter = 0;
};

inline std::uint64_t Hash(const std::vector<std::uint8_t>& indices) {
  test_support::Fnv1a64 hash;
  hash.Add(indices.data(), indices.size());
  return hash.value;
}

inline std::size_t Loaded(const std::unique_ptr<CBMPImage>& image) {
  return image != nullptr && image->bitmap != nullptr ? 1 : 0;
}

// The sections the effects' images hold, those of effects whose Init has run.
inline std::size_t ImagesLoaded() {
  std::size_t count = 0;
  if (bumpEffect != nullptr) {
    count += Loaded(bumpEffect->bumpImage) + Loaded(bumpEffect->lightImage) +
             Loaded(bumpEffect->mapImage);
  }
  if (waveEffect != nullptr) {
    count += Loaded(waveEffect->maskImage);
  }
  if (tunnelEffect != nullptr) {
    count += Loaded(tunnelEffect->spriteImage);
  }
  return count;
}

// Everything as at process start, then WinMain.
inline Result Run(const Options& options) {
  test_support::ResetProgram();
  headless::SetTicks(options.startTicks);
  headless::SetTickStep(options.tickStep);
  headless::KeepFrames(0);
  headless::KeepAudio(false);
  OverrideRandomSeed(1);

  Result result;
  result.threadsBefore = test_support::Threads();
  headless::OnPresent([&](const headless::Frame& frame) {
    Present present;
    present.tick = frame.tick;
    present.hash = Hash(frame.indices);
    present.black = true;
    for (const std::uint8_t index : frame.indices) {
      if (index != 0) {
        present.black = false;
        break;
      }
    }
    if (result.presents.empty()) {
      result.musicPlayed = musicDevice != 0;
    }
    result.presents.push_back(present);
    if (options.onPresent) {
      options.onPresent(result.presents);
    }
  });
  if (options.beforeStart) {
    options.beforeStart();
  }
  char commandLine[] = "";
  result.returned = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
  headless::OnPresent(nullptr);
  OverrideRandomSeed(std::nullopt);

  result.windowOpen = headless::Window().open;
  WNDCLASSA windowClass;
  result.classRegistered = GetClassInfoA(GetModuleHandleA(nullptr), "CWindow", &windowClass) != 0;
  result.gdi = platform::LiveGdiObjects();
  result.imagesLoaded = ImagesLoaded();
  result.musicOpen = musicDevice != 0;
  result.audioOpen = headless::AudioOpen();
  result.threadsAfter = test_support::Threads();
  return result;
}

// The presents of one effect: its frames, then (when it used up its budget) its black closing
// frame.
struct Segment {
  std::size_t first = 0;  // index of the first frame
  std::size_t frames = 0;
  bool closed = false;
};

// Splits a run at its black frames; right only for runs whose effects draw no black frame of their
// own.
inline std::vector<Segment> Segments(const std::vector<Present>& presents) {
  std::vector<Segment> segments(1);
  for (std::size_t i = 0; i < presents.size(); ++i) {
    if (presents[i].black) {
      segments.back().closed = true;
      segments.push_back(Segment{i + 1, 0, false});
    } else {
      ++segments.back().frames;
    }
  }
  if (segments.back().frames == 0 && segments.size() > 1) {
    segments.pop_back();
  }
  return segments;
}

}  // namespace demo_run
