// The SDL host's clock: the system's monotonic clock in milliseconds, and a rest until the next
// one begins.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/hosts/host.h"

namespace host {

std::uint32_t Ticks() {
  // The monotonic clock counts from boot, like the system's tick counter; only its low 32 bits
  // are kept, so it wraps like one.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void RestBeforeNextTick(std::uint32_t reading) {
  // A wake from sleep comes about 0.1 ms late; the caller polls the rest of the way.
  constexpr std::int64_t kEarly = 50'000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t nanoseconds = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  const std::int64_t milliseconds = nanoseconds / 1'000'000;
  if (static_cast<std::uint32_t>(milliseconds) != reading) {
    return;
  }
  const std::int64_t wake = (milliseconds + 1) * 1'000'000 - kEarly;
  if (wake <= nanoseconds) {
    return;
  }
  const timespec until{static_cast<time_t>(wake / 1'000'000'000),
                       static_cast<long>(wake % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace host
