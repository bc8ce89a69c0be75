// The web host's clock: the page's monotonic millisecond clock, or a virtual one for stills and
// for runs compared with the headless host, and the rest of a program polling it.
#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"

// In platform/hosts/web/web_library.js.
extern "C" {
// Gives the browser its turn for at least the milliseconds given.
void ordinel_web_rest(int milliseconds);
}

namespace {

// The least part of a millisecond left that a one-millisecond timer may wait out: one started with
// less left often ends past the tick after the next.
constexpr double kLeastTimerRest = 0.25;
// How late a page's timer may end, in milliseconds, on a busy machine.
constexpr double kTimerLateness = 1.5;

struct Clock {
  bool virtualTime = false;
  std::uint32_t now = 0;
};

Clock& GetClock() {
  static Clock clock;
  return clock;
}

}  // namespace

namespace web {

void SetVirtualTicks(std::uint32_t now) {
  Clock& clock = GetClock();
  clock.virtualTime = true;
  clock.now = now;
}

}  // namespace web

namespace host {

std::uint32_t Ticks() {
  Clock& clock = GetClock();
  if (clock.virtualTime) {
    return clock.now++;
  }
  // performance.now() counts from the page's start; its low 32 bits wrap like the tick counter.
  const double now = std::floor(emscripten_get_now());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now));
}

void RestBeforeTick(std::uint32_t reading, std::uint32_t tick) {
  // A paused program's time stands still, so its poll would never see the next tick.
  web::WaitWhilePaused();
  const double now = emscripten_get_now();
  const double start = std::floor(now);
  if (GetClock().virtualTime ||
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(start)) != reading) {
    return;
  }
  // Timers count whole milliseconds and often end late by part of one, so a rest towards a tick
  // further off ends a timer's lateness before it; the poll's later rests come a millisecond at a
  // time. Those wait a timer's millisecond where enough of this one is left (it ends in the next)
  // and otherwise only give the browser its turn.
  const double left = static_cast<std::int32_t>(tick - reading) + (start - now);
  if (left > 1.0 + kTimerLateness) {
    ordinel_web_rest(static_cast<int>(left - kTimerLateness));
  } else {
    ordinel_web_rest(start + 1.0 - now > kLeastTimerRest ? 1 : 0);
  }
}

}  // namespace host
