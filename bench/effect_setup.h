// Every measured piece set up the same way for the benchmarks and the instruction counts: the
// effects of the effect table made by their own Init from the committed pictures with a fixed
// random seed, and a schedule of frames spread evenly over one 17-second run at 100 frames a
// second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
#include "shell/random.h"

namespace bench {

// The effects load their pictures by bare name, from the working directory.
inline void EnterAssets() {
  std::filesystem::current_path(ORDINEL_ASSETS_DIR);
}

inline std::unique_ptr<CDisplayTwo> MakeDisplay() {
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  display->Clear(0, 0, 0);
  return display;
}

// Frame n of 1700, from an uptime of 1000 s; 200 calls with k = 0 … 199 cover the whole run.
constexpr int kRunFrames = 1700;
constexpr std::uint32_t kRunStart = 1000000;
inline int FrameOfRun(int k) {
  return (k * kRunFrames / 200) % kRunFrames;
}

// The effect of the table called `name`, made and prepared by its own Init with a fixed seed, at
// the start of a run from kRunStart.
inline CMoment PrepareEffect(std::string_view name, CDisplay* display) {
  const EffectEntry* found = FindEffect(name);
  if (found == nullptr) {
    std::fprintf(stderr, "no effect named %.*s\n", static_cast<int>(name.size()), name.data());
    std::exit(2);
  }
  EnterAssets();
  CMoment moment(*found, display, kRunStart, 20261222);
  OverrideRandomSeed(std::nullopt);
  return moment;
}

// Draws frame n of that run as the effect's Run draws it, the animation moved on to it first.
inline void DrawFrameOfRun(CMoment& moment, int n) {
  moment.Draw(static_cast<std::uint32_t>(n));
}

}  // namespace bench
