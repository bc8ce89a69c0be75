#include <cstdint>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/program_time.h"

namespace {

// Readings of one count in a row after which the caller is taken to be polling for a change.
constexpr int kPollingRepeats = 3;

}  // namespace

DWORD WINAPI GetTickCount() {
  // A loop that waits for the count to move reads it thousands of times a millisecond. Once a
  // thread has read the same count several times in a row, the processor rests until the next
  // millisecond is about to begin; every value returned is still the clock's count at the time.
  thread_local std::uint32_t last = 0;
  thread_local int repeats = 0;
  std::uint32_t now = platform::ProgramTicks();
  if (now != last) {
    repeats = 0;
  } else if (++repeats >= kPollingRepeats) {
    host::RestBeforeNextTick(platform::HostTicks(now));
    now = platform::ProgramTicks();
  }
  last = now;
  return now;
}
