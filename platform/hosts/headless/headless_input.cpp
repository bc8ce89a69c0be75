// The headless host's input: events pushed now or scheduled for a clock time, and waiting for
// them in virtual time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/headless/headless_state.h"
#include "platform/hosts/host.h"

using headless::internal::GetState;
using headless::internal::Scheduled;
using headless::internal::State;

namespace {

// Time differences in the wrapping 32-bit clock, as the program itself takes them.
bool Reached(std::uint32_t now, std::uint32_t at) {
  return static_cast<std::int32_t>(now - at) >= 0;
}

void DefaultStall() {
  std::fputs("headless host: the program waits for input and none is scheduled\n", stderr);
  std::abort();
}

}  // namespace

namespace headless {

void PushEvent(const host::Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  // Pending now: ahead of anything scheduled for later, behind what is already due.
  auto later = std::find_if(state.events.begin(), state.events.end(),
                            [&](const Scheduled& s) { return !Reached(state.now, s.at); });
  state.events.insert(later, Scheduled{state.now, event});
}

void ScheduleEvent(std::uint32_t at, const host::Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto after = std::find_if(state.events.begin(), state.events.end(), [&](const Scheduled& s) {
    return static_cast<std::int32_t>(s.at - at) > 0;
  });
  state.events.insert(after, Scheduled{at, event});
}

std::size_t PendingEvents() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.events.size();
}

void OnStall(std::function<void()> handler) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.stall = std::move(handler);
}

}  // namespace headless

namespace host {

bool PollEvent(Event& event) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.events.empty() || !Reached(state.now, state.events.front().at)) {
    return false;
  }
  event = state.events.front().event;
  state.events.pop_front();
  return true;
}

void WaitEvent() {
  State& state = GetState();
  std::function<void()> stall;
  {
    std::lock_guard lock(state.mutex);
    if (state.woken) {
      state.woken = false;
      return;
    }
    if (!state.events.empty()) {
      const std::uint32_t at = state.events.front().at;
      if (!Reached(state.now, at)) {
        state.now = at;
      }
      return;
    }
    stall = state.stall;
  }
  if (stall) {
    stall();
  } else {
    DefaultStall();
  }
}

void Wake() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.woken = true;
}

}  // namespace host
