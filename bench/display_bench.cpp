// The cost of one frame's dither conversion and of one blob field frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "display/display_two.h"
#include "effects/blob_effect.h"

namespace {

// Counts nothing and presents nothing: the conversion alone is measured, without the pacing and
// the copy that the base Update adds.
class ConvertOnly {
 public:
  ConvertOnly() {
    display->Create();
    // A frame with every kind of value, so no table lookup is cheaper than in a real picture.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        display->PutPixel(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                          static_cast<unsigned char>(x + y));
      }
    }
  }
  std::unique_ptr<CDisplayTwo> display = std::make_unique<CDisplayTwo>();
};

void BM_DitherConversion(benchmark::State& state) {
  ConvertOnly fixture;
  CDisplayTwo& display = *fixture.display;
  for (auto _ : state) {
    // No window: the copy is refused at once, and the headless clock makes the pacing wait a
    // handful of reads; what remains is the conversion.
    display.Update(nullptr);
    benchmark::DoNotOptimize(display.surfaceBits[0]);
  }
}
BENCHMARK(BM_DitherConversion)->Unit(benchmark::kMicrosecond);

void BM_BlobFrame(benchmark::State& state) {
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  auto effect = std::make_unique<CBlobEffect>();
  effect->Init(display.get());
  std::uint32_t t = 0;
  for (auto _ : state) {
    effect->DrawFrame(display.get(), t++);
    benchmark::DoNotOptimize(display->frame[0][0][0]);
  }
}
BENCHMARK(BM_BlobFrame)->Unit(benchmark::kMicrosecond);

void BM_BlobFrameWithDither(benchmark::State& state) {
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  auto effect = std::make_unique<CBlobEffect>();
  effect->Init(display.get());
  std::uint32_t t = 0;
  for (auto _ : state) {
    effect->DrawFrame(display.get(), t++);
    display->Update(nullptr);
    benchmark::DoNotOptimize(display->surfaceBits[0]);
  }
}
BENCHMARK(BM_BlobFrameWithDither)->Unit(benchmark::kMicrosecond);

}  // namespace
