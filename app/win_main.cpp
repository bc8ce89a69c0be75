// Start-up, the fixed sequence of effects, and shutdown.
#include "app/music.h"
#include "app/window.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "platform/win32.h"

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

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  PlayMusic("music.mid", window->hwnd);

  blobEffect = new CBlobEffect;

  // The first effect that returns false ends the sequence.
  InitAndRun(blobEffect, window, display);

  StopMusic();
  delete display;
  delete window;
  return 0;
}
