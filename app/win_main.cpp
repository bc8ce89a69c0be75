// Start-up, the fixed sequence of effects, and shutdown.
#include "app/effect_sequence.h"
#include "app/window.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "platform/win32.h"

namespace {

constexpr int effectSeconds = 17;

}  // namespace

// The effects are never destroyed; they stay reachable from here until the process ends.
CBlobEffect* blobEffect = nullptr;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();

  blobEffect = new CBlobEffect;

  RunSequence(window, display, effectSeconds, blobEffect);

  delete display;
  delete window;
  return 0;
}
