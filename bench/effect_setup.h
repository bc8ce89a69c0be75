// Every measured piece set up the same way for the benchmarks and the instruction counts: the
// effects made by their own Init from the committed pictures with a fixed random seed, and a
// schedule of frames spread evenly over one 17-second run at 100 frames a second.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/torus/torus_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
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

template <typename Effect>
std::unique_ptr<Effect> MakeEffect(CDisplay* display) {
  EnterAssets();
  ResetRandom();
  OverrideRandomSeed(20261222);
  auto effect = std::make_unique<Effect>();
  effect->Init(display);
  OverrideRandomSeed(std::nullopt);
  return effect;
}

// Frame n of 1700, from an uptime of 1000 s; 200 calls with k = 0 … 199 cover the whole run.
constexpr int kRunFrames = 1700;
inline int FrameOfRun(int k) {
  return (k * kRunFrames / 200) % kRunFrames;
}
inline std::uint32_t TickOfFrame(int n) {
  return 1000000U + 10U * static_cast<std::uint32_t>(n);
}

// Draws frame n of a run the way each effect's Run would.
inline void DrawBump(CBumpEffect& e, CDisplay* d, int n) {
  e.DrawFrame(d, TickOfFrame(n) / 19);
}
inline void DrawWave(CWaveEffect& e, CDisplay* d, int n) {
  e.DrawFrame(d, TickOfFrame(n) / 19);
}
inline void DrawBlob(const CBlobEffect& e, CDisplay* d, int n) {
  e.DrawFrame(d, TickOfFrame(n) / 19);
}
inline void DrawTorus(CTorusEffect& e, CDisplay* d, int n) {
  e.DrawFrame(d, kTorusStartPhase + n * kTorusPhaseStep);
}
inline void DrawTunnel(CTunnelEffect& e, CDisplay* d, int n) {
  e.sprite->y = 200 - n;
  e.DrawFrame(d, 1000.0 + 0.01 * n);
}

}  // namespace bench
