// The SDL host's input: the window's keyboard, focus and close box as the program's events, and
// the quit signals among them.
#include <SDL.h>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/sdl/sdl_native.h"
#include "platform/hosts/sdl/sdl_wayland_watch.h"

namespace {

int VirtualKey(const SDL_Keysym& key) {
  const SDL_Keycode code = key.sym;
  if (code >= SDLK_a && code <= SDLK_z) {
    return 'A' + (code - SDLK_a);
  }
  if (code >= SDLK_0 && code <= SDLK_9) {
    return '0' + (code - SDLK_0);
  }
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    return VK_F1 + (code - SDLK_F1);
  }
  switch (code) {
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

// Translates one SDL event; false for those the program has no message for.
bool Translate(const SDL_Event& sdl, host::Event& event) {
  const sdl_host::State& state = sdl_host::GetState();
  switch (sdl.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event.kind = sdl.type == SDL_KEYDOWN ? host::EventKind::KeyDown : host::EventKind::KeyUp;
      event.virtualKey = VirtualKey(sdl.key.keysym);
      event.alt = (sdl.key.keysym.mod & KMOD_ALT) != 0;
      event.repeat = sdl.key.repeat != 0;
      return event.virtualKey != 0;
    case SDL_MOUSEMOTION:
      event = host::Event{host::EventKind::MouseMove};
      return true;
    case SDL_QUIT:
      // SDL turns a broken Wayland connection into a quit, which is no close box.
      if (sdl_host::OnWayland() && sdl_host::WaylandConnectionLost()) {
        sdl_host::EndOnDisplayLoss("");
      }
      event = host::Event{host::EventKind::Close};
      return state.window != nullptr;
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event = host::Event{host::EventKind::Close};
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          event = host::Event{host::EventKind::FocusGained};
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event = host::Event{host::EventKind::FocusLost};
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// SDL's look at the events of a Wayland connection whose compositor has gone can spin for ever;
// the program ends before it looks.
void EndIfCompositorGone() {
  if (sdl_host::WaylandSocketClosed()) {
    sdl_host::EndOnDisplayLoss("");
  }
}

}  // namespace

namespace host {

bool PollEvent(Event& event) {
  if (!sdl_host::VideoReady()) {
    return false;
  }
  if (sdl_host::QuitSignalPending()) {
    sdl_host::GetState().quitSignalTaken = true;
    event = Event{EventKind::Close};
    return true;
  }
  EndIfCompositorGone();
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl) != 0) {
    if (Translate(sdl, event)) {
      return true;
    }
  }
  return false;
}

void WaitEvent() {
  if (!sdl_host::VideoReady()) {
    return;
  }
  // In slices, so that a quit signal is seen while no event comes.
  constexpr int kSliceMilliseconds = 50;
  while (!sdl_host::QuitSignalPending()) {
    EndIfCompositorGone();
    if (SDL_WaitEventTimeout(nullptr, kSliceMilliseconds) != 0) {
      break;
    }
  }
}

void Wake() {
  sdl_host::State& state = sdl_host::GetState();
  if (state.videoReady) {
    SDL_Event wake{};
    wake.type = state.wakeEvent;
    SDL_PushEvent(&wake);
  }
}

}  // namespace host
