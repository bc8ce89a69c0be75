// The headless host's clock: virtual time that moves only when it is read or set.
#include <cstdint>
#include <mutex>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/headless/headless_state.h"
#include "platform/hosts/host.h"

using headless::internal::GetState;
using headless::internal::State;

namespace headless {

void SetTicks(std::uint32_t now) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now = now;
}

std::uint32_t Now() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.now;
}

void SetTickStep(std::uint32_t step) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.step = step;
}

void Advance(std::uint32_t milliseconds) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.now += milliseconds;
}

}  // namespace headless

namespace host {

std::uint32_t Ticks() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.lastRead = state.now;
  state.now += state.step;
  return state.lastRead;
}

std::uint32_t StampTicks() {
  return headless::Now();
}

// The virtual clock moves only when it is read or set.
void RestBeforeTick(std::uint32_t /*reading*/, std::uint32_t /*tick*/) {}

}  // namespace host
