#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "display/display_two.h"
#include "effects/torus/torus_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"

namespace {

// One torus frame (background, transforms, sort, fill), optionally with the dither into the
// surface, over the phases of a whole 17-second run at 100 frames a second.
void TorusFrame(benchmark::State& state, bool dither) {
  platform::Reset();
  headless::Reset();
  headless::KeepFrames(0);
  ResetRandom();
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  auto effect = std::make_unique<CTorusEffect>();
  effect->Init(display.get());
  constexpr std::int32_t kLastPhase = kTorusStartPhase + 1700 * kTorusPhaseStep;
  std::int32_t phase = kTorusStartPhase;
  for (auto _ : state) {
    effect->DrawFrame(display.get(), phase);
    if (dither) {
      display->Update(nullptr);
    }
    benchmark::DoNotOptimize(display->frame);
    phase = phase < kLastPhase ? phase + kTorusPhaseStep : kTorusStartPhase;
  }
}

void BM_TorusFrame(benchmark::State& state) {
  TorusFrame(state, false);
}

void BM_TorusFrameWithDither(benchmark::State& state) {
  TorusFrame(state, true);
}

}  // namespace

BENCHMARK(BM_TorusFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorusFrameWithDither)->Unit(benchmark::kMicrosecond);
