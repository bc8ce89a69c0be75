// One frame of each picture effect, drawn and dithered into the surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "display/display_two.h"
#include "effects/bump_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "tests/support/test_picture.h"

namespace {

std::unique_ptr<CDisplayTwo> MakeDisplay() {
  platform::Reset();
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  return display;
}

void BM_BumpFrame(benchmark::State& state) {
  auto display = MakeDisplay();
  TestPicture relief(kFrameWidth, kFrameHeight);
  TestPicture light(256, 256);
  TestPicture map(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // The byte rises by 7 for each pixel across and 13 for each row down, wrapping at 256, so no
      // two neighbours are equal and the relief has no flat areas.
      relief.Set(x, y, static_cast<unsigned char>((x * 7 + y * 13) & 255), 0, 0);
      map.Set(x, y, static_cast<unsigned char>(x * 255 / 319), static_cast<unsigned char>(y), 128);
    }
  }
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // A cone of light with its peak of 255 at (127, 127), losing 2 for each pixel of distance:
      // at r = 100 it is 55. Beyond 127 the formula would go negative, which the cast to unsigned
      // char cannot take, so 0 is used there.
      const double r = std::hypot(x - 127.0, y - 127.0);
      light.Set(x, y, static_cast<unsigned char>(r < 127.0 ? 255.0 - 2.0 * r : 0.0), 0, 0);
    }
  }
  CBumpEffect effect;
  // The pictures go straight into the fields in place of a call to Init.
  effect.bumpImage = relief.Image();
  effect.lightImage = light.Image();
  effect.mapImage = map.Image();
  std::uint32_t t = 0;
  for (auto _ : state) {
    effect.DrawFrame(display.get(), t++);
    display->Update(nullptr);
  }
}
BENCHMARK(BM_BumpFrame)->Unit(benchmark::kMicrosecond);

void BM_WaveFrame(benchmark::State& state) {
  auto display = MakeDisplay();
  TestPicture stencil(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // A checkerboard of 8-pixel squares: (8, 0) gives 1 and is set, (8, 8) gives 2 and is clear.
      stencil.Set(x, y, ((x / 8 + y / 8) & 1) != 0 ? 255 : 0, 0, 0);
    }
  }
  CWaveEffect effect;
  effect.maskImage = stencil.Image();
  std::uint32_t t = 0;
  for (auto _ : state) {
    effect.DrawFrame(display.get(), t++);
    display->Update(nullptr);
  }
}
BENCHMARK(BM_WaveFrame)->Unit(benchmark::kMicrosecond);

void BM_TunnelFrame(benchmark::State& state) {
  auto display = MakeDisplay();
  auto effect = std::make_unique<CTunnelEffect>();
  std::memset(effect->texture, 0, sizeof effect->texture);
  // The fixed seed comes before Subdivide, so any random numbers it takes from this generator
  // repeat from run to run and the timings stay comparable.
  SeedRandom(2026);
  Subdivide(effect->texture, 0, 0, 256, 256);
  effect->BuildTables(display.get());
  // A picture half over the frame, with a white ground to key out.
  TestPicture picture(200, 100);
  picture.Fill(255, 255, 255);
  // The coloured block covers 160 x 60 = 9600 of the picture's 20000 pixels, leaving a white
  // border 20 wide on all sides.
  for (int y = 20; y < 80; ++y) {
    for (int x = 20; x < 180; ++x) {
      picture.Set(x, y, 30, 60, 200);
    }
  }
  effect->spriteImage = picture.Image();
  effect->sprite = std::make_unique<CSprite>();
  effect->sprite->x = 60;
  effect->sprite->y = 50;
  double t = 0.0;
  for (auto _ : state) {
    effect->DrawFrame(display.get(), t);
    // Time moves on each pass, so the loop measures a run of different frames, not one repeated.
    t += 0.01;
    display->Update(nullptr);
  }
}
BENCHMARK(BM_TunnelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
