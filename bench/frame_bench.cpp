// Each piece of a frame on the real host, with the committed pictures: every effect's drawing
// alone, its Init, the dither, the copy to the window on SDL's dummy video driver, and the whole
// frame (drawing, dither, copy) without the pacing wait. The frames are spread over a whole run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bench/effect_setup.h"
#include "platform/hosts/host.h"

namespace {

// The palette as the copy receives it, 0x00RRGGBB.
struct Palette {
  explicit Palette(const CDisplayTwo& display) {
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& c = display.bitmapInfo->bmiColors[i];
      entries[i] = std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
    }
  }
  std::uint32_t entries[256];
};

bool OpenWindow() {
  static const bool open = [] {
    // SDL_VIDEODRIVER=x11 in the environment measures the copy into a real window instead.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return host::OpenWindow("bench", 0, 0, 640, 400);
  }();
  return open;
}

void DrawOnly(benchmark::State& state, std::string_view name) {
  auto display = bench::MakeDisplay();
  CMoment moment = bench::PrepareEffect(name, display.get());
  int k = 0;
  for (auto _ : state) {
    bench::DrawFrameOfRun(moment, bench::FrameOfRun(k));
    k = (k + 1) % 200;
    benchmark::DoNotOptimize(display->frame);
  }
}

void WholeFrame(benchmark::State& state, std::string_view name) {
  if (!OpenWindow()) {
    state.SkipWithError("no window on the dummy video driver");
    return;
  }
  auto display = bench::MakeDisplay();
  CMoment moment = bench::PrepareEffect(name, display.get());
  const Palette palette(*display);
  int k = 0;
  for (auto _ : state) {
    bench::DrawFrameOfRun(moment, bench::FrameOfRun(k));
    display->Convert();
    host::Present(display->surfaceBits, 640, palette.entries, 0, 0, 640, 400);
    k = (k + 1) % 200;
  }
}

void Init(benchmark::State& state, std::string_view name) {
  auto display = bench::MakeDisplay();
  for (auto _ : state) {
    CMoment moment = bench::PrepareEffect(name, display.get());
    benchmark::DoNotOptimize(moment);
  }
}

void BM_Convert(benchmark::State& state) {
  auto display = bench::MakeDisplay();
  CMoment tunnel = bench::PrepareEffect("tunnel", display.get());
  bench::DrawFrameOfRun(tunnel, 800);
  for (auto _ : state) {
    display->Convert();
    benchmark::DoNotOptimize(display->surfaceBits[0]);
  }
}

void BM_Present(benchmark::State& state) {
  if (!OpenWindow()) {
    state.SkipWithError("no window on the dummy video driver");
    return;
  }
  auto display = bench::MakeDisplay();
  CMoment tunnel = bench::PrepareEffect("tunnel", display.get());
  bench::DrawFrameOfRun(tunnel, 800);
  display->Convert();
  const Palette palette(*display);
  for (auto _ : state) {
    host::Present(display->surfaceBits, 640, palette.entries, 0, 0, 640, 400);
  }
}

}  // namespace

BENCHMARK(BM_Convert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

// Each effect of the table: its drawing alone, the whole frame, and its Init.
const bool registered = [] {
  for (const EffectEntry& effect : Effects()) {
    const std::string name(effect.name);
    benchmark::RegisterBenchmark(("BM_Draw/" + name).c_str(), DrawOnly, effect.name)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_WholeFrame/" + name).c_str(), WholeFrame, effect.name)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Init/" + name).c_str(), Init, effect.name)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
