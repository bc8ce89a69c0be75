// Start-up, the fixed sequence of effects, and shutdown.
#include "app/win_main.h"

#include "app/effect_sequence.h"
#include "shell/music.h"
#include "shell/window.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "platform/win32.h"
#include "effects/torus/torus_effect.h"

namespace {

constexpr int effectSeconds = 17;

}  // namespace

// The effects are never destroyed; they stay reachable from here until the process ends.
CBumpEffect* bumpEffect = nullptr;
CWaveEffect* waveEffect = nullptr;
CBlobEffect* blobEffect = nullptr;
CTorusEffect* torusEffect = nullptr;
CTunnelEffect* tunnelEffect = nullptr;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  PlayMusic("music.mid", window->hwnd);

  bumpEffect = new CBumpEffect;
  waveEffect = new CWaveEffect;
  blobEffect = new CBlobEffect;
  torusEffect = new CTorusEffect;
  tunnelEffect = new CTunnelEffect;

  RunSequence(window, display, effectSeconds, bumpEffect, waveEffect, blobEffect, torusEffect,
              tunnelEffect);

  StopMusic();
  delete display;
  delete window;
  return 0;
}
