// The Wine test's view into the Windows executable's own code: the program's window, display and
// effects, built from the same sources as ordinel.exe, either frozen at a known moment or timed.
//   window_check show EFFECT TICK SEED FRAME
//     Draws the frame that the Linux renderer writes as screen-FRAME.png for
//     `ordinel-render EFFECT --tick TICK --seed SEED` and shows it in the window "Ordinel",
//     copied by the display's own Update, until Escape or a close request. The effect's Init loads
//     its pictures from the current folder first, as the program does.
//   window_check load
//     Prepares every effect in the order of the sequence, each Init loading its pictures from the
//     current folder, then shows the last one's (the tunnel's) first frame until Escape or a close
//     request: every picture passes through the program's loader in a second or two.
//   window_check tick
//     Prints "tick N", the tick count the program's clock reads now, for the Wine test to place
//     the moments it sees in the real program's run.
//   window_check count
//     Runs the tunnel's own Run for its 17 s on the real clock, then prints
//     "frames N rows-left R": the frames shown, and how many rows of the rising picture were
//     still below the frame's bottom edge (0 or less once its last plate was wholly shown).
// A console program, so that its output reaches the test. Exit status 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display.h"
#include "display/display_two.h"
#include "effects/tunnel_effect.h"
#include "platform/api/win32.h"
#include "shell/animation.h"
#include "shell/window.h"

namespace {

constexpr int kExitUsage = 2;

int Usage() {
  const std::string names = EffectNames("|");
  std::fprintf(stderr,
               "usage: window_check show %s TICK SEED FRAME\n"
               "       window_check load\n"
               "       window_check count\n",
               names.c_str());
  return kExitUsage;
}

bool Number(const char* text, std::uint32_t& value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || parsed > UINT32_MAX) {
    return false;
  }
  value = static_cast<std::uint32_t>(parsed);
  return true;
}

// Shows what the display holds until Escape or a close request.
int ShowUntilEnded(CWindow* window, CDisplayTwo* display) {
  while (window->HandleMessages() && keyState[VK_ESCAPE] == 0) {
    display->Update(window->hwnd);
  }
  return 0;
}

int Show(const std::string& name, std::uint32_t tick, std::uint32_t seed, std::uint32_t frame) {
  const EffectEntry* effect = FindEffect(name);
  if (effect == nullptr) {
    return Usage();
  }
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  display->Clear(0, 0, 0);
  // Every frame up to the one asked for, as the renderer draws them.
  CMoment moment(*effect, display, tick, seed);
  for (std::uint32_t k = 0; k <= frame; ++k) {
    moment.Draw(k);
  }
  return ShowUntilEnded(window, display);
}

int Load() {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  for (const EffectEntry& effect : Effects()) {
    effect.make();
    effect.init(display);
  }
  CAnimation* last = Effects().back().animation();
  last->Start(display, FrameClock::At(0));
  last->Draw(display, FrameClock::At(0));
  return ShowUntilEnded(window, display);
}

int Count() {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  auto* tunnel = new CTunnelEffect;
  tunnel->Init(display);
  const int startRow = tunnel->sprite->y;
  tunnel->Run(window, display, FindEffect("tunnel")->seconds);
  const int frames = startRow - tunnel->sprite->y;
  const int rowsLeft = tunnel->sprite->y + tunnel->spriteImage->height - display->height;
  std::printf("frames %d rows-left %d\n", frames, rowsLeft);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "tick") == 0) {
    std::printf("tick %lu\n", static_cast<unsigned long>(GetTickCount()));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "count") == 0) {
    return Count();
  }
  if (argc == 2 && std::strcmp(argv[1], "load") == 0) {
    return Load();
  }
  std::uint32_t tick = 0;
  std::uint32_t seed = 0;
  std::uint32_t frame = 0;
  if (argc != 6 || std::strcmp(argv[1], "show") != 0 || !Number(argv[3], tick) ||
      !Number(argv[4], seed) || !Number(argv[5], frame)) {
    return Usage();
  }
  return Show(argv[2], tick, seed, frame);
}
