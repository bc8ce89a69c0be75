// The web host's clock: the page's monotonic millisecond clock, or a virtual one for stills and
// for runs compared with the headless host.
#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "platform/hosts/host.h"
#include "platform/hosts/web/web_host.h"

namespace {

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

// The page's thread cannot sleep without handing the browser control, which only the program's
// own yields do; a caller polling the clock goes on polling.
void RestBeforeNextTick(std::uint32_t /*reading*/) {}

}  // namespace host
