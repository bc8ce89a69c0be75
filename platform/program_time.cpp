#include "platform/program_time.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/hosts/host.h"
#include "platform/internal.h"

namespace {

struct State {
  std::mutex mutex;
  int depth = 0;
  std::uint64_t serial = 0;
  std::uint32_t heldFrom = 0;  // the host's clock at which the current hold takes effect
  std::uint32_t after = 0;
  std::uint64_t held = 0;
  // Read on every tick count without the lock; written under it.
  std::atomic<std::uint32_t> heldLow = 0;
  std::atomic<bool> on = false;
};

State& GetState() {
  static State& state = *new State;  // read by the audio stream until the process ends
  return state;
}

}  // namespace

namespace platform {

void HoldTime(std::uint32_t afterMilliseconds) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.depth++ > 0) {
    return;
  }
  state.after = afterMilliseconds;
  state.heldFrom = host::Ticks() + afterMilliseconds;
  ++state.serial;
  state.on = true;
}

void ResumeTime() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.depth == 0 || --state.depth > 0) {
    return;
  }
  const auto past = static_cast<std::int32_t>(host::Ticks() - state.heldFrom);
  if (past > 0) {
    state.held += static_cast<std::uint64_t>(past);
  }
  // The total first: whoever sees the hold over sees the time it held.
  state.heldLow = static_cast<std::uint32_t>(state.held);
  state.on = false;
}

std::uint32_t ProgramTicks() {
  State& state = GetState();
  std::uint32_t now = host::Ticks();
  if (state.on.load()) {
    std::lock_guard lock(state.mutex);
    if (state.depth > 0 && static_cast<std::int32_t>(now - state.heldFrom) > 0) {
      now = state.heldFrom;
    }
  }
  return now - state.heldLow.load();
}

std::uint32_t HostTicks(std::uint32_t programTicks) {
  return programTicks + GetState().heldLow.load();
}

TimeHold CurrentHold() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return TimeHold{state.depth > 0, state.serial, state.after, state.held};
}

void ResetTime() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.depth = 0;
  state.serial = 0;
  state.heldFrom = 0;
  state.after = 0;
  state.held = 0;
  state.heldLow = 0;
  state.on = false;
}

}  // namespace platform
