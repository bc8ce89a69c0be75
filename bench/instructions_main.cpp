// ordinel-instructions NAME: runs one measured function with callgrind collecting around that call
// alone, so that `valgrind --tool=callgrind --collect-atstart=no` counts nothing else. The frame
// functions run 200 times over one run's frames, each Init once. bench/instructions.sh runs it for
// every name and prints the table.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bench/effect_setup.h"
#include "platform/api/win32.h"
#include "platform/hosts/host.h"

namespace {

constexpr int kFrames = 200;

template <typename F>
void Measured(F&& f) {
  CALLGRIND_TOGGLE_COLLECT;
  f();
  CALLGRIND_TOGGLE_COLLECT;
}

void Frames(const EffectEntry& effect) {
  auto display = bench::MakeDisplay();
  CMoment moment = bench::PrepareEffect(effect.name, display.get());
  for (int k = 0; k < kFrames; ++k) {
    const int n = bench::FrameOfRun(k);
    // The animation's steps to the frame are not its drawing.
    moment.MoveTo(static_cast<std::uint32_t>(n));
    Measured([&] { bench::DrawFrameOfRun(moment, n); });
  }
}

void Init(const EffectEntry& effect) {
  auto display = bench::MakeDisplay();
  bench::EnterAssets();
  ResetRandom();
  OverrideRandomSeed(20261222);
  effect.make();
  Measured([&] { effect.init(display.get()); });
}

// The dither and the copy of the tunnel's frames, which use most of the colours.
void DitherAndCopy(bool copy) {
  auto display = bench::MakeDisplay();
  CMoment tunnel = bench::PrepareEffect("tunnel", display.get());
  std::uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& c = display->bitmapInfo->bmiColors[i];
    palette[i] = std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
  }
  if (copy) {
    if (!host::OpenWindow("instructions", 0, 0, 640, 400)) {
      std::fprintf(stderr, "no window to copy to\n");
      std::exit(1);
    }
    // The first copy makes the window's surface; that happens once, not a frame.
    host::Present(display->surfaceBits, 640, palette, 0, 0, 640, 400);
  }
  for (int k = 0; k < kFrames; ++k) {
    bench::DrawFrameOfRun(tunnel, bench::FrameOfRun(k));
    if (copy) {
      display->Convert();
      Measured([&] { host::Present(display->surfaceBits, 640, palette, 0, 0, 640, 400); });
    } else {
      Measured([&] { display->Convert(); });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The copy is measured on SDL's dummy driver, which needs no display; copy-x11 measures it in a
  // real window on $DISPLAY.
  const std::string name = argc > 1 ? argv[1] : "";
  if (name != "copy-x11") {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  for (const EffectEntry& effect : Effects()) {
    if (name == effect.name) {
      Frames(effect);
      host::Shutdown();
      return 0;
    }
    if (name == std::string(effect.name) + "-init") {
      Init(effect);
      host::Shutdown();
      return 0;
    }
  }
  if (name == "dither") {
    DitherAndCopy(false);
  } else if (name == "copy" || name == "copy-x11") {
    DitherAndCopy(true);
  } else {
    std::fprintf(stderr, "usage: ordinel-instructions EFFECT|EFFECT-init|dither|copy|copy-x11\n");
    return 2;
  }
  host::Shutdown();
  return 0;
}
