// Prints a fingerprint of the frames every effect draws at fixed animation steps, one line a frame:
// "effect step hash". The Linux build and the Windows executables run the same drawing code on
// different services (bitmap loading, the C library's maths), so their outputs must be identical;
// the Wine test compares them. Run from the folder with the data files.
#include <cstdint>
#include <cstdio>

#include "shell/random.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "effects/torus/torus_effect.h"

namespace {

// FNV-1a over the red, green and blue bytes of the logical frame; the unused fourth byte of each
// pixel is left out.
std::uint64_t FrameHash(const CDisplayTwo& display) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (int y = 0; y < display.height; ++y) {
    for (int x = 0; x < display.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        hash = (hash ^ display.frame[y][x][channel]) * 1099511628211ULL;
      }
    }
  }
  return hash;
}

void Print(const char* effect, long long step, const CDisplayTwo& display) {
  std::printf("%s %lld %016llx\n", effect, step,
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

  // Animation steps (the tick count / 19) that cover a whole turn of the light and several of
  // the bars' and points' cycles, with odd values between.
  const std::uint32_t clockSteps[] = {0, 45, 90, 137, 359, 1234, 65535};

  display->Clear(0, 0, 0);
  auto* bump = new CBumpEffect;
  bump->Init(display);
  for (const std::uint32_t t : clockSteps) {
    bump->DrawFrame(display, t);
    Print("bump", t, *display);
  }
  display->Clear(0, 0, 0);
  auto* wave = new CWaveEffect;
  wave->Init(display);
  for (const std::uint32_t t : clockSteps) {
    wave->DrawFrame(display, t);
    Print("wave", t, *display);
  }
  display->Clear(0, 0, 0);
  auto* blob = new CBlobEffect;
  blob->Init(display);
  for (const std::uint32_t t : clockSteps) {
    blob->DrawFrame(display, t);
    Print("blob", t, *display);
  }
  display->Clear(0, 0, 0);
  auto* torus = new CTorusEffect;
  torus->Init(display);
  for (int frame = 0; frame < 1700; frame += 113) {
    torus->DrawFrame(display, kTorusStartPhase + frame * kTorusPhaseStep);
    Print("torus", frame, *display);
  }
  display->Clear(0, 0, 0);
  auto* tunnel = new CTunnelEffect;
  tunnel->Init(display);
  for (int frame = 0; frame < 1700; frame += 113) {
    tunnel->DrawFrame(display, frame * 0.01);
    Print("tunnel", frame, *display);
  }

  delete tunnel;
  delete torus;
  delete blob;
  delete wave;
  delete bump;
  delete display;
  return 0;
}
