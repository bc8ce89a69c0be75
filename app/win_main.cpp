// Start-up, the fixed sequence of effects, and shutdown.
#include "app/window.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "platform/win32.h"
#include "torus/torus_effect.h"

namespace {

constexpr int effectSeconds = 17;

// Prepares the effect and runs it for the whole budget; false when the user quit.
template <typename Effect>
bool InitAndRun(Effect* effect, CWindow* window, CDisplayTwo* display) {
  effect->Init(display);
  return effect->Run(window, display, effectSeconds);
}

}  // namespace

// The effects are never destroyed; they stay reachable from here until the process ends.
CBlobEffect* blobEffect = nullptr;
CTorusEffect* torusEffect = nullptr;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();

  blobEffect = new CBlobEffect;
  torusEffect = new CTorusEffect;

  // The first effect that returns false ends the sequence.
  InitAndRun(blobEffect, window, display) && InitAndRun(torusEffect, window, display);

  delete display;
  delete window;
  return 0;
}
