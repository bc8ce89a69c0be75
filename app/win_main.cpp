// Start-up, the fixed sequence of effects, and shutdown.
#include "app/effect_table.h"
#include "display/display_two.h"
#include "platform/api/win32.h"
#include "shell/music.h"
#include "shell/window.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  PlayMusic("music.mid", window->hwnd);

  for (const EffectEntry& effect : Effects()) {
    effect.make();
  }
  RunSequence(window, display, Effects());

  StopMusic();
  delete display;
  delete window;
  return 0;
}
