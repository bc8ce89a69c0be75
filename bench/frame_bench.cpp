// Each piece of a frame on the real host, with the committed pictures: every effect's drawing
// alone, its Init, the dither, the copy to the window on SDL's dummy video driver, and the whole
// frame (drawing, dither, copy) without the pacing wait. The frames are spread over a whole run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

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

template <typename Effect, typename Draw>
void DrawOnly(benchmark::State& state, Draw draw) {
  auto display = bench::MakeDisplay();
  auto effect = bench::MakeEffect<Effect>(display.get());
  int k = 0;
  for (auto _ : state) {
    draw(*effect, display.get(), bench::FrameOfRun(k));
    k = (k + 1) % 200;
    benchmark::DoNotOptimize(display->frame);
  }
}

template <typename Effect, typename Draw>
void WholeFrame(benchmark::State& state, Draw draw) {
  if (!OpenWindow()) {
    state.SkipWithError("no window on the dummy video driver");
    return;
  }
  auto display = bench::MakeDisplay();
  auto effect = bench::MakeEffect<Effect>(display.get());
  const Palette palette(*display);
  int k = 0;
  for (auto _ : state) {
    draw(*effect, display.get(), bench::FrameOfRun(k));
    display->Convert();
    host::Present(display->surfaceBits, 640, palette.entries, 0, 0, 640, 400);
    k = (k + 1) % 200;
  }
}

template <typename Effect>
void Init(benchmark::State& state) {
  auto display = bench::MakeDisplay();
  for (auto _ : state) {
    auto effect = bench::MakeEffect<Effect>(display.get());
    benchmark::DoNotOptimize(effect.get());
  }
}

void BM_Convert(benchmark::State& state) {
  auto display = bench::MakeDisplay();
  auto effect = bench::MakeEffect<CTunnelEffect>(display.get());
  bench::DrawTunnel(*effect, display.get(), 800);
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
  auto effect = bench::MakeEffect<CTunnelEffect>(display.get());
  bench::DrawTunnel(*effect, display.get(), 800);
  display->Convert();
  const Palette palette(*display);
  for (auto _ : state) {
    host::Present(display->surfaceBits, 640, palette.entries, 0, 0, 640, 400);
  }
}

void BM_DrawBump(benchmark::State& state) {
  DrawOnly<CBumpEffect>(state, bench::DrawBump);
}
void BM_DrawWave(benchmark::State& state) {
  DrawOnly<CWaveEffect>(state, bench::DrawWave);
}
void BM_DrawBlob(benchmark::State& state) {
  DrawOnly<CBlobEffect>(state, bench::DrawBlob);
}
void BM_DrawTorus(benchmark::State& state) {
  DrawOnly<CTorusEffect>(state, bench::DrawTorus);
}
void BM_DrawTunnel(benchmark::State& state) {
  DrawOnly<CTunnelEffect>(state, bench::DrawTunnel);
}
void BM_WholeFrameBump(benchmark::State& state) {
  WholeFrame<CBumpEffect>(state, bench::DrawBump);
}
void BM_WholeFrameWave(benchmark::State& state) {
  WholeFrame<CWaveEffect>(state, bench::DrawWave);
}
void BM_WholeFrameBlob(benchmark::State& state) {
  WholeFrame<CBlobEffect>(state, bench::DrawBlob);
}
void BM_WholeFrameTorus(benchmark::State& state) {
  WholeFrame<CTorusEffect>(state, bench::DrawTorus);
}
void BM_WholeFrameTunnel(benchmark::State& state) {
  WholeFrame<CTunnelEffect>(state, bench::DrawTunnel);
}

}  // namespace

BENCHMARK(BM_DrawBump)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBlob)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTorus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTunnel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrameBump)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrameWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrameBlob)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrameTorus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrameTunnel)->Unit(benchmark::kMicrosecond);
BENCHMARK(Init<CBumpEffect>)->Unit(benchmark::kMillisecond);
BENCHMARK(Init<CWaveEffect>)->Unit(benchmark::kMillisecond);
BENCHMARK(Init<CBlobEffect>)->Unit(benchmark::kMillisecond);
BENCHMARK(Init<CTorusEffect>)->Unit(benchmark::kMillisecond);
BENCHMARK(Init<CTunnelEffect>)->Unit(benchmark::kMillisecond);
