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
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/hosts/sdl/sdl_host.h"

namespace {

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

WaylandGetError LoadWaylandGetError() {
  static const WaylandGetError getError = []() -> WaylandGetError {
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    return library == nullptr
               ? nullptr
               : reinterpret_cast<WaylandGetError>(dlsym(library, "wl_display_get_error"));
  }();
  return getError;
}

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

void ReportDisplayLoss(const char* why) {
  std::fprintf(stderr, "%s: lost the connection to the display %s%s%s%s\n",
               program_invocation_short_name, sdl_host::DisplayName(), why[0] != '\0' ? " (" : "",
               why, why[0] != '\0' ? ")" : "");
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
  Clock::time_point asked = start - kAskAgain;
  while (!QuitSignalPending()) {
    const Clock::time_point now = Clock::now();
    if (now - start > kGiveUp) {
      return false;
    }
    if (now - asked >= kAskAgain) {
      xlib->mapRaised(info.info.x11.display, info.info.x11.window);
      xlib->flush(info.info.x11.display);
      asked = now;
    }
    XWindowAttributes attributes{};
    if (xlib->getWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 &&
        attributes.map_state != IsUnmapped) {
      return true;
    }
    std::this_thread::sleep_for(now - start < kSoon ? kLookSoon : kLook);
  }
  return false;
}

namespace {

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

bool WaylandConnectionLost() {
  return Failed(WaylandDisplay(GetState().window));
}

namespace {

struct Watch {
  std::mutex mutex;
  std::condition_variable stop;
  bool stopping = false;
  std::thread thread;
};

Watch& GetWatch() {
  static Watch watch;
  return watch;
}

}  // namespace

WaylandShowWatch::WaylandShowWatch(SDL_Window* window) {
  Watch& watch = GetWatch();
  wl_display* display = WaylandDisplay(window);
  if (display == nullptr || LoadWaylandGetError() == nullptr) {
    return;
  }
  watch.stopping = false;
  watch.thread = std::thread([&watch, display] {
    std::unique_lock lock(watch.mutex);
    while (!watch.stop.wait_for(lock, std::chrono::milliseconds(50),
                                [&watch] { return watch.stopping; })) {
      if (Failed(display)) {
        // The main thread is inside SDL and cannot be unwound; nothing else is running yet.
        ReportDisplayLoss("");
        std::_Exit(1);
      }
    }
  });
}

WaylandShowWatch::~WaylandShowWatch() {
  Watch& watch = GetWatch();
  if (!watch.thread.joinable()) {
    return;
  }
  {
    const std::lock_guard lock(watch.mutex);
    watch.stopping = true;
  }
  watch.stop.notify_one();
  watch.thread.join();
}

namespace {

// The line is made before SDL starts, so that the handler only writes it.
std::array<char, 256> openingLine{};
std::size_t openingLineLength = 0;
struct sigaction beforeOpening {};

void OnCrashWhileOpening(int /*number*/) {
  const ssize_t written = write(STDERR_FILENO, openingLine.data(), openingLineLength);
  static_cast<void>(written);
  _exit(1);
}

}  // namespace

DisplayOpeningGuard::DisplayOpeningGuard() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  const char* name = wayland != nullptr ? wayland : x != nullptr ? x : "";
  const int length = std::snprintf(openingLine.data(), openingLine.size(),
                                   "%s: lost the connection to the display %s\n",
                                   program_invocation_short_name, name);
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

void EndOnDisplayLoss(const char* why) {
  static std::atomic<bool> lost = false;
  if (lost.exchange(true)) {
    std::_Exit(1);  // an exit handler that still wanted the display
  }
  ReportDisplayLoss(why);
  std::exit(1);
}

}  // namespace sdl_host
