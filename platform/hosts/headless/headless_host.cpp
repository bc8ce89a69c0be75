// The headless host's shared state, and its return to the state at process start.
#include <mutex>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/headless/headless_state.h"
#include "platform/hosts/host.h"

namespace headless::internal {

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

}  // namespace headless::internal

namespace headless {

using internal::GetState;
using internal::State;

void Reset() {
  internal::ResetAudio();
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now = 0;
  state.lastRead = 0;
  state.step = 1;
  state.events.clear();
  state.woken = false;
  state.stall = nullptr;
  state.screenWidth = 1280;
  state.screenHeight = 1024;
  state.displayAvailable = true;
  state.window = WindowState{};
  state.boxes.clear();
  state.presents = 0;
  state.keep = 16;
  state.frames.clear();
  state.onPresent = nullptr;
}

}  // namespace headless

namespace host {

void Shutdown() {}

}  // namespace host
