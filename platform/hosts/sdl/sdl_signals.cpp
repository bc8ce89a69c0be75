// How the process ends when the desktop ends it: a quit signal asks the program to quit as its
// close box does, and a lost display ends it with a message, the audio stream stopped first.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <csignal>

#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/sdl/sdl_native.h"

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
// killed) and ends the process if it returns. The program ends here instead, with one line.
int OnDisplayLost(void* /*display*/) {
  sdl_host::EndOnDisplayLoss("");
}

using GetErrorText = int (*)(Display*, int, char*, int);
std::atomic<GetErrorText> getErrorText = nullptr;

// Xlib calls this for a request the server refused; by default it prints six lines and ends the
// process. A server going away refuses requests on windows it already destroyed (XWayland when
// its compositor ends) before the connection drops: one line instead, the same end.
int OnDisplayError(Display* display, XErrorEvent* error) {
  char text[128] = "";
  const GetErrorText get = getErrorText.load();
  if (get != nullptr) {
    get(display, error->error_code, text, sizeof text);
  }
  sdl_host::EndOnDisplayLoss(text);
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
  // Set before SDL's own, which passes every error on to the handler it found.
  getErrorText = reinterpret_cast<GetErrorText>(dlsym(xlib, "XGetErrorText"));
  auto* setError = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  if (setError != nullptr) {
    setError(OnDisplayError);
  }
}

}  // namespace sdl_host
