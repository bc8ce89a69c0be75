// The SDL host's shared state, and its end.
#include <SDL.h>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/sdl/sdl_wayland_watch.h"

namespace sdl_host {

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

}  // namespace sdl_host

namespace host {

void Shutdown() {
  CloseAudio();
  CloseWindow();
  sdl_host::StopWatchingWaylandConnection();
  SDL_Quit();
}

}  // namespace host
