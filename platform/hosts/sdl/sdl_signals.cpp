// How the process ends when the desktop ends it: a quit signal asks the program to quit as its
// close box does, and a lost display ends it with a message, the audio stream stopped first.
#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/hosts/sdl/sdl_host.h"

namespace {

// Quit signals received so far. The first is handed out as a close request by the next PollEvent;
// a second ends the process at once, since the program may be stuck on a display that no longer
// answers.
std::atomic<int> quitSignals = 0;

void OnQuitSignal(int number) {
  if (quitSignals.fetch_add(1) > 0) {
    std::signal(number, SIG_DFL);
    std::raise(number);
  }
}

// Xlib calls this when the connection to the X server is lost (the server ended, the window was
// killed) and ends the process if it returns. The program ends here instead, with one line, and
// through exit, so that the audio stream is stopped before anything it reads is released.
int OnDisplayLost(void* /*display*/) {
  static std::atomic<bool> lost = false;
  if (lost.exchange(true)) {
    std::_Exit(1);  // an exit handler that still wanted the display
  }
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               display == nullptr ? "" : display);
  std::exit(1);
}

}  // namespace

namespace sdl_host {

void CatchQuitSignals() {
  static bool caught = false;
  if (caught) {
    return;
  }
  caught = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  const std::array<int, 3> numbers = {SIGINT, SIGTERM, SIGHUP};
  for (const int number : numbers) {
    sigaddset(&action.sa_mask, number);
  }
  for (const int number : numbers) {
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      sigaction(number, &action, nullptr);
    }
  }
}

bool QuitSignalPending() {
  const State& state = GetState();
  return quitSignals.load() > 0 && !state.quitSignalTaken && state.window != nullptr;
}

// SDL loads Xlib itself when it opens an X display. The library is loaded here first, and kept, so
// that the handler is in place before SDL's first request; without Xlib there is nothing to do.
void CatchDisplayLoss() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  if (xlib == nullptr) {
    return;
  }
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  auto* set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set != nullptr) {
    set(OnDisplayLost);
  }
}

}  // namespace sdl_host
