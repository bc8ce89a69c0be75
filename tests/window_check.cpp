// The Wine test's view into the Windows executable's own code: the program's window, display and
// effects, built from the same sources as ordinel.exe, either frozen at a known moment or timed.
//   window_check show EFFECT TICK SEED FRAME
//     Draws the frame that the Linux renderer writes as screen-FRAME.png for
//     `ordinel-render EFFECT --tick TICK --seed SEED` and shows it in the window "Ordinel",
//     copied by the display's own Update, until Escape or a close request. The effect's Init loads
//     its pictures from the current folder first, as the program does.
//   window_check load
//     Prepares every effect in the order of the sequence, each Init loading its pictures from the
//     current folder, then shows the tunnel's first frame until Escape or a close request: every
//     picture passes through the program's loader in a second or two.
//   window_check count
//     Runs the tunnel's own Run for its 17 s on the real clock, then prints
//     "frames N rows-left R": the frames shown, and how many rows of the rising picture were
//     still below the frame's bottom edge (0 or less once its last plate was wholly shown).
// A console program, so that its output reaches the test. Exit status 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/torus/torus_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "platform/api/win32.h"
#include "shell/random.h"
#include "shell/window.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kEffectSeconds = 17;

int Usage() {
  std::fprintf(stderr,
               "usage: window_check show bump|wave|blob|torus|tunnel TICK SEED FRAME\n"
               "       window_check load\n"
               "       window_check count\n");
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

// Frame k of a clock-driven effect is animated by the reading tick + 10 k, as the renderer paces
// it; the torus and the tunnel advance once a frame from where their Run starts.
template <typename Effect>
void DrawClocked(CDisplayTwo* display, std::uint32_t tick, std::uint32_t frame) {
  auto* effect = new Effect;
  effect->Init(display);
  effect->DrawFrame(display, (tick + kFrameInterval * frame) / 19);
}

bool DrawMoment(const std::string& name, CDisplayTwo* display, std::uint32_t tick,
                std::uint32_t frame) {
  if (name == "bump") {
    DrawClocked<CBumpEffect>(display, tick, frame);
  } else if (name == "wave") {
    DrawClocked<CWaveEffect>(display, tick, frame);
  } else if (name == "blob") {
    DrawClocked<CBlobEffect>(display, tick, frame);
  } else if (name == "torus") {
    auto* torus = new CTorusEffect;
    torus->Init(display);
    torus->DrawFrame(display,
                     kTorusStartPhase + static_cast<std::int32_t>(frame) * kTorusPhaseStep);
  } else if (name == "tunnel") {
    auto* tunnel = new CTunnelEffect;
    tunnel->Init(display);
    // The same sums as Run's, step by step, so that the time value is the same to the last bit.
    // NOLINTNEXTLINE(bugprone-integer-division): whole seconds, as Run takes them
    auto t = static_cast<double>(tick / 1000U);
    for (std::uint32_t k = 0; k < frame; ++k) {
      t += 0.01;
      --tunnel->sprite->y;
    }
    tunnel->DrawFrame(display, t);
  } else {
    return false;
  }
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
  ResetRandom();
  OverrideRandomSeed(seed);
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  display->Clear(0, 0, 0);
  if (!DrawMoment(name, display, tick, frame)) {
    return Usage();
  }
  return ShowUntilEnded(window, display);
}

int Load() {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  (new CBumpEffect)->Init(display);
  (new CWaveEffect)->Init(display);
  (new CBlobEffect)->Init(display);
  (new CTorusEffect)->Init(display);
  auto* tunnel = new CTunnelEffect;
  tunnel->Init(display);
  tunnel->DrawFrame(display, 0.0);
  return ShowUntilEnded(window, display);
}

int Count() {
  auto* window = new CWindow("Ordinel", 640, 400);
  auto* display = new CDisplayTwo();
  display->Create();
  auto* tunnel = new CTunnelEffect;
  tunnel->Init(display);
  const int startRow = tunnel->sprite->y;
  tunnel->Run(window, display, kEffectSeconds);
  const int frames = startRow - tunnel->sprite->y;
  const int rowsLeft = tunnel->sprite->y + tunnel->spriteImage->height - display->height;
  std::printf("frames %d rows-left %d\n", frames, rowsLeft);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
