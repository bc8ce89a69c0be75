#include <benchmark/benchmark.h>

#include "display/display.h"
#include "image/bmp_image.h"
#include "platform/formats/bmp_reader.h"
#include "platform/testing.h"
#include "tests/support/bmp_fixture.h"

namespace {

std::uint32_t Gradient(int x, int y) {
  return (static_cast<std::uint32_t>(x & 0xFF) << 16) | (static_cast<std::uint32_t>(y) << 8) |
         static_cast<std::uint32_t>((x + y) & 0xFF);
}

// A frame-sized picture in 24 bits: the reader copies its rows.
void BM_ReadBmp24(benchmark::State& state) {
  const bmp_fixture::Bytes file = bmp_fixture::Picture24(kFrameWidth, kFrameHeight, Gradient);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ReadBmp(file));
  }
}
BENCHMARK(BM_ReadBmp24);

// The same size in 8 bits: the rows are copied as they are, and the colour table with them.
void BM_ReadBmp8(benchmark::State& state) {
  bmp_fixture::BmpFile file;
  file.width = kFrameWidth;
  file.height = kFrameHeight;
  file.bitsPerPixel = 8;
  for (std::uint32_t i = 0; i < 256; ++i) {
    file.palette.push_back(i * 0x010101u);
  }
  file.pixels.resize(std::size_t{kFrameWidth} * kFrameHeight);
  for (std::size_t i = 0; i < file.pixels.size(); ++i) {
    file.pixels[i] = static_cast<std::uint8_t>(i * 7);
  }
  const bmp_fixture::Bytes bytes = file.Build();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ReadBmp(bytes));
  }
}
BENCHMARK(BM_ReadBmp8);

// The whole path an effect takes: file read, LoadImageA, GetObjectA, row table, DeleteObject.
void BM_LoadImage320x200(benchmark::State& state) {
  platform::Reset();
  const bmp_fixture::TempFile file("bench.bmp",
                                   bmp_fixture::Picture24(kFrameWidth, kFrameHeight, Gradient));
  for (auto _ : state) {
    CBMPImage image;
    benchmark::DoNotOptimize(image.Load(file.path().c_str()));
  }
}
BENCHMARK(BM_LoadImage320x200);

}  // namespace
