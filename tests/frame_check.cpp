// Prints a fingerprint of the frames every effect draws at fixed animation steps, one line a frame:
// "effect step hash". The Linux build and the Windows executables run the same drawing code on
// different services (bitmap loading, the C library's maths), so their outputs must be identical;
// the Wine test compares them. Run from the folder with the data files.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/effect_table.h"
#include "display/display_two.h"
#include "shell/random.h"
#include "tests/support/fnv1a.h"

namespace {

// FNV-1a over the red, green and blue bytes of the logical frame; the unused fourth byte of each
// pixel is left out.
std::uint64_t FrameHash(const CDisplayTwo& display) {
  test_support::Fnv1a64 hash;
  for (int y = 0; y < display.height; ++y) {
    for (int x = 0; x < display.width; ++x) {
      hash.Add(display.frame[y][x], 3);
    }
  }
  return hash.value;
}

void Print(std::string_view effect, long long step, const CDisplayTwo& display) {
  std::printf("%.*s %lld %016llx\n", static_cast<int>(effect.size()), effect.data(), step,
              static_cast<unsigned long long>(FrameHash(display)));
}

}  // namespace

int main() {
  // The torus noise is the generator's first use; the tunnel's clock seed is replaced by a fixed
  // one so that its texture is the same on every run.
  ResetRandom();
  OverrideRandomSeed(20061);

  // The frame starts out as whatever memory it was given; each effect starts from black, as the
  // bump light's Run makes it, since some effects leave parts of the frame undrawn.
  auto* display = new CDisplayTwo();
  display->Create();

  // For the effects that follow the clock, animation steps (the tick count / 19) that cover a
  // whole turn of the light and several of the bars' and points' cycles, with odd values between;
  // for the others, frames spread over a whole run.
  const std::uint32_t clockSteps[] = {0, 45, 90, 137, 359, 1234, 65535};
  for (const EffectEntry& effect : Effects()) {
    display->Clear(0, 0, 0);
    effect.make();
    effect.init(display);
    if (effect.clock.readingsBeforeEach >= 0) {
      for (const std::uint32_t t : clockSteps) {
        effect.drawFrame(display, t * 19U, 0);
        Print(effect.name, t, *display);
      }
    } else {
      for (int frame = 0; frame < effect.seconds * 1000 / static_cast<int>(kFrameInterval);
           frame += 113) {
        effect.drawFrame(display, 0, frame);
        Print(effect.name, frame, *display);
      }
    }
  }
  delete display;
  return 0;
}
