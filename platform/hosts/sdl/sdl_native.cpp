// The window systems under SDL: the X window's mapping, the Wayland connection's state, and the
// line that ends the process when the display is gone.
#include "platform/hosts/sdl/sdl_native.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/sdl/sdl_wayland_watch.h"

namespace {

// SDL names no driver while its video is down, so OnX11 and OnWayland both answer false before the
// start and after the shutdown.
bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// The calls of Xlib used here, from the copy SDL loaded (or that is loaded here first).
struct Xlib {
  decltype(&XMapRaised) mapRaised = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XFlush) flush = nullptr;
};

// Looked up once, and a failure is remembered too. The library is never closed, so the pointers
// stay good for the whole run. Callers get all three functions or null, and need to test only the
// one pointer.
const Xlib* LoadXlib() {
  static const Xlib* const xlib = []() -> const Xlib* {
    void* library = dlopen("libX11.so.6", RTLD_LAZY);
    if (library == nullptr) {
      return nullptr;
    }
    static Xlib calls;
    calls.mapRaised = reinterpret_cast<decltype(&XMapRaised)>(dlsym(library, "XMapRaised"));
    calls.getWindowAttributes =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(library, "XGetWindowAttributes"));
    calls.flush = reinterpret_cast<decltype(&XFlush)>(dlsym(library, "XFlush"));
    return calls.mapRaised != nullptr && calls.getWindowAttributes != nullptr &&
                   calls.flush != nullptr
               ? &calls
               : nullptr;
  }();
  return xlib;
}

using WaylandGetError = int (*)(wl_display*);

// Null when the library or the function is not found; Failed then reports no failure.
WaylandGetError LoadWaylandGetError() {
  static const WaylandGetError getError = []() -> WaylandGetError {
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    return library == nullptr
               ? nullptr
               : reinterpret_cast<WaylandGetError>(dlsym(library, "wl_display_get_error"));
  }();
  return getError;
}

// SDL wants the caller's version in the structure before the call. The rest of it means something
// only when this returns true.
bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

}  // namespace

namespace sdl_host {

bool OnX11() {
  return DriverIs("x11");
}

bool OnWayland() {
  return DriverIs("wayland");
}

bool MapOnX11(SDL_Window* window) {
  const Xlib* xlib = LoadXlib();
  SDL_SysWMinfo info;
  if (xlib == nullptr || !WindowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) {
    return true;  // SDL's own show has nothing to lose here
  }
  using Clock = std::chrono::steady_clock;
  constexpr auto kAskAgain = std::chrono::milliseconds(500);
  // A window manager maps a window within a few milliseconds; the first frame waits for it.
  constexpr auto kLookSoon = std::chrono::milliseconds(1);
  constexpr auto kSoon = std::chrono::milliseconds(100);
  constexpr auto kLook = std::chrono::milliseconds(10);
  // Long enough for a window manager starting on a loaded machine.
  constexpr auto kGiveUp = std::chrono::seconds(20);
  const Clock::time_point start = Clock::now();
  // Set back by one interval so that the first pass asks at once: with start at 0 it is -500 ms,
  // and 0 - (-500) reaches the 500 ms. The next request then goes out at about 500 ms.
  Clock::time_point asked = start - kAskAgain;
  while (!QuitSignalPending()) {
    const Clock::time_point now = Clock::now();
    if (now - start > kGiveUp) {
      return false;
    }
    if (now - asked >= kAskAgain) {
      xlib->mapRaised(info.info.x11.display, info.info.x11.window);
      // Xlib may hold the request in its buffer; the flush sends it to the server.
      xlib->flush(info.info.x11.display);
      asked = now;
    }
    XWindowAttributes attributes{};
    // Asks the server directly and takes no event from the queue, so SDL still finds the window's
    // map event there. Zero means the query failed, and the attributes are then not looked at.
    if (xlib->getWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 &&
        attributes.map_state != IsUnmapped) {
      return true;
    }
    // Looks every 1 ms for the first 100 ms, then every 10 ms, which also bounds how long a quit
    // signal goes unseen here.
    std::this_thread::sleep_for(now - start < kSoon ? kLookSoon : kLook);
  }
  return false;
}

namespace {

// The window details are a union, so the subsystem is checked before the Wayland member is read.
wl_display* WaylandDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  return WindowInfo(window, info) && info.subsystem == SDL_SYSWM_WAYLAND ? info.info.wl.display
                                                                         : nullptr;
}

bool Failed(wl_display* display) {
  const WaylandGetError getError = LoadWaylandGetError();
  return display != nullptr && getError != nullptr && getError(display) != 0;
}

}  // namespace

// The display is reached through the window; without one, only the socket can show the loss.
bool WaylandConnectionLost() {
  return Failed(WaylandDisplay(GetState().window)) || WaylandSocketClosed();
}

namespace {

// The line is made before SDL starts, so that the handler only writes it.
std::array<char, 256> openingLine{};
std::size_t openingLineLength = 0;
// What SIGSEGV did before the guard. There is one slot, so only one guard may live at a time.
struct sigaction beforeOpening {};

// Runs after a crash, when the heap and stdio may be broken: it uses only write and _exit, which a
// signal handler may call, and runs no exit handlers.
void OnCrashWhileOpening(int /*number*/) {
  const ssize_t written = write(STDERR_FILENO, openingLine.data(), openingLineLength);
  static_cast<void>(written);
  _exit(1);
}

}  // namespace

// SDL has no driver yet, so DisplayName cannot be used; the name comes from the environment,
// Wayland's first.
DisplayOpeningGuard::DisplayOpeningGuard() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  const char* name = wayland != nullptr ? wayland : x != nullptr ? x : "";
  const int length = std::snprintf(openingLine.data(), openingLine.size(),
                                   "%s: lost the connection to the display %s\n",
                                   program_invocation_short_name, name);
  // snprintf returns the length it wanted, not what fitted: for 300 the buffer holds 255
  // characters and the terminator, so 255 are written. An error gives 0.
  openingLineLength =
      length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length), openingLine.size() - 1)
                 : 0;
  struct sigaction action {};
  action.sa_handler = OnCrashWhileOpening;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &beforeOpening);
}

DisplayOpeningGuard::~DisplayOpeningGuard() {
  sigaction(SIGSEGV, &beforeOpening, nullptr);
}

const char* DisplayName() {
  if (OnWayland()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr ? name : "wayland-0";
  }
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? name : "";
}

// The reason may be empty but not null; "BadWindow" adds " (BadWindow)" to the line.
std::string DisplayLossLine(const char* why) {
  std::string line = std::string(program_invocation_short_name) +
                     ": lost the connection to the display " + DisplayName();
  if (why[0] != '\0') {
    line += std::string(" (") + why + ")";
  }
  return line + "\n";
}

// The exchange returns the old value, so even threads that race here get a single true between
// them.
bool ClaimDisplayLoss() {
  static std::atomic<bool> claimed = false;
  return !claimed.exchange(true);
}

void EndOnDisplayLoss(const char* why) {
  if (!ClaimDisplayLoss()) {
    std::_Exit(1);  // an exit handler that still wanted the display
  }
  std::fputs(DisplayLossLine(why).c_str(), stderr);
  std::exit(1);
}

}  // namespace sdl_host
