// Prints a fingerprint of the frames every effect draws at fixed moments, one line a frame:
// "effect tick frame hash". The Linux build and the Windows executables run the same drawing code
// on different services (bitmap loading, the C library's maths), so their outputs must be
// identical; the Wine test compares them. Run from the folder with the data files.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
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

void Print(std::string_view effect, std::uint32_t tick, std::uint32_t frame,
           const CDisplayTwo& display) {
  std::printf("%.*s %u %u %016llx\n", static_cast<int>(effect.size()), effect.data(), tick, frame,
              static_cast<unsigned long long>(FrameHash(display)));
}

}  // namespace

int main() {
  // The frame starts out as whatever memory it was given; each moment starts from black, as the
  // bump light's Run makes it, since some effects leave parts of the frame undrawn.
  auto* display = new CDisplayTwo();
  display->Create();

  // Frame 0 at readings whose animation steps (the tick count / 19) cover a whole turn of the
  // light and several of the bars' and points' cycles, with odd values between; then frames spread
  // over a whole run. The tunnel's clock seed is replaced by a fixed one, so that its texture is
  // the same on every run.
  const std::uint32_t clockSteps[] = {0, 45, 90, 137, 359, 1234, 65535};
  constexpr std::uint32_t kSeed = 20061;
  for (const EffectEntry& effect : Effects()) {
    for (const std::uint32_t t : clockSteps) {
      display->Clear(0, 0, 0);
      CMoment moment(effect, display, t * 19U, kSeed);
      moment.Draw(0);
      Print(effect.name, t * 19U, 0, *display);
    }
    display->Clear(0, 0, 0);
    CMoment moment(effect, display, 0, kSeed);
    const auto frames = static_cast<std::uint32_t>(effect.seconds * 1000) / kFrameInterval;
    for (std::uint32_t frame = 0; frame < frames; frame += 113) {
      moment.Draw(frame);
      Print(effect.name, 0, frame, *display);
    }
  }
  delete display;
  return 0;
}
