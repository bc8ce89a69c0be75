// The web host's window: a 640 × 400 canvas in the page, its keyboard and the tab's visibility as
// focus, message boxes as an overlay, and the yields that let the browser draw and deliver input.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"

// In platform/hosts/web/web_library.js.
extern "C" {
void ordinel_web_picture(const std::uint8_t* rgba, int width, int height, int now);
void ordinel_web_window(int open);
int ordinel_web_hidden();
// Lets the browser run for a moment.
void ordinel_web_yield();
// Until woken or the time has run out; 1 when woken.
int ordinel_web_wait(int milliseconds);
void ordinel_web_wake();
int ordinel_web_message_box(const char* caption, const char* text);
void ordinel_web_exit(int status);
void ordinel_web_scene(int scene, double picture, double music);
}

namespace {

// How long a paused program waits at a time before it feeds the music again.
constexpr int kPausedWait = 50;

struct State {
  bool listening = false;
  bool open = false;
  bool paused = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> picture;  // RGBA bytes in memory order
  std::deque<host::Event> events;
  std::function<void()> onPresent;
};

State& GetState() {
  static State& state = *new State;
  return state;
}

void Deliver(const host::Event& event) {
  GetState().events.push_back(event);
  ordinel_web_wake();
}

// The DOM's key codes are the Windows virtual-key codes for letters, digits, function keys and
// the keys around them, so only codes past the ones the program could know are dropped.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* key, void* /*user*/) {
  const auto code = static_cast<int>(key->keyCode);
  if (code <= 0 || code > 0xFE) {
    return EM_FALSE;
  }
  host::Event event{type == EMSCRIPTEN_EVENT_KEYDOWN ? host::EventKind::KeyDown
                                                     : host::EventKind::KeyUp};
  event.virtualKey = code;
  event.alt = key->altKey != 0;
  event.repeat = key->repeat != 0;
  Deliver(event);
  // Space and the arrows would scroll the page under the demo.
  return code == 0x20 || (code >= 0x21 && code <= 0x28) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* change, void* /*user*/) {
  Deliver(
      host::Event{change->hidden != 0 ? host::EventKind::FocusLost : host::EventKind::FocusGained});
  return EM_FALSE;
}

EM_BOOL OnMouse(int /*type*/, const EmscriptenMouseEvent* /*mouse*/, void* /*user*/) {
  Deliver(host::Event{host::EventKind::MouseMove});
  return EM_FALSE;
}

void Listen() {
  State& state = GetState();
  if (state.listening) {
    return;
  }
  state.listening = true;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_mousemove_callback("#screen", nullptr, EM_FALSE, OnMouse);
}

}  // namespace

namespace web {

void OnPresent(std::function<void()> callback) {
  GetState().onPresent = std::move(callback);
}

void PushEvent(const host::Event& event) {
  GetState().events.push_back(event);
}

void ShowNewestFrame() {
  State& state = GetState();
  if (!state.picture.empty()) {
    ordinel_web_picture(reinterpret_cast<const std::uint8_t*>(state.picture.data()), state.width,
                        state.height, 1);
  }
}

void ReportExit(int status) {
  ordinel_web_exit(status);
}

void ReportSceneStart(int scene, double picture) {
  ordinel_web_scene(scene, picture, HeardAudio(emscripten_get_now()));
}

void SetPaused(bool paused) {
  GetState().paused = paused;
  if (!paused) {
    ordinel_web_wake();
  }
}

void WaitWhilePaused() {
  while (GetState().paused) {
    if (!ordinel_web_wait(kPausedWait)) {
      PumpAudio();
    }
  }
}

}  // namespace web

namespace host {

ScreenSize Screen() {
  int width = 0;
  int height = 0;
  emscripten_get_screen_size(&width, &height);
  return ScreenSize{width, height};
}

bool OpenWindow(const char* /*title*/, int /*clientX*/, int /*clientY*/, int clientWidth,
                int clientHeight) {
  State& state = GetState();
  if (state.open) {
    return false;
  }
  Listen();
  state.open = true;
  state.events.clear();
  state.width = clientWidth;
  state.height = clientHeight;
  state.picture.assign(static_cast<std::size_t>(clientWidth) * clientHeight, 0xFF000000U);
  return true;
}

void ShowWindow() {
  if (GetState().open) {
    ordinel_web_window(1);
  }
}

void FocusWindow() {
  // A hidden tab starts the program inactive, as a window opened behind another would.
  if (GetState().open && ordinel_web_hidden() != 0) {
    Deliver(host::Event{host::EventKind::FocusLost});
  }
}

void CloseWindow() {
  State& state = GetState();
  if (state.open) {
    state.open = false;
    ordinel_web_window(0);
  }
}

bool PollEvent(Event& event) {
  State& state = GetState();
  if (state.events.empty()) {
    return false;
  }
  event = state.events.front();
  state.events.pop_front();
  return true;
}

void WaitEvent() {
  // The music keeps playing while the program waits, so the wait comes back to feed it.
  while (GetState().events.empty() && !ordinel_web_wait(50)) {
    web::PumpAudio();
  }
}

void Wake() {
  ordinel_web_wake();
}

void Present(const std::uint8_t* pixels, int pitch, const std::uint32_t* palette, int x, int y,
             int width, int height) {
  State& state = GetState();
  if (!state.open) {
    return;
  }
  // The canvas takes red, green, blue and alpha bytes in that order.
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t rgb = palette[i];
    colours[i] = 0xFF000000U | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  for (int row = std::max(y, 0); row < std::min(y + height, state.height); ++row) {
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(row - y) * pitch;
    std::uint32_t* target = state.picture.data() + static_cast<std::ptrdiff_t>(row) * state.width;
    for (int column = std::max(x, 0); column < std::min(x + width, state.width); ++column) {
      target[column] = colours[source[column - x]];
    }
  }
  ordinel_web_picture(reinterpret_cast<const std::uint8_t*>(state.picture.data()), state.width,
                      state.height, 0);
  if (state.onPresent) {
    state.onPresent();
  }
  // The browser draws, plays and delivers input only while the program is not running.
  web::PumpAudio();
  web::WaitWhilePaused();
  ordinel_web_yield();
}

bool ShowMessageBox(const char* caption, const char* text) {
  return ordinel_web_message_box(caption, text) != 0;
}

void Shutdown() {
  CloseAudio();
  CloseWindow();
}

}  // namespace host
