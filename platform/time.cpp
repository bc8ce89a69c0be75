#include <cstdint>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"
#include "platform/program_time.h"

namespace {

// Readings of one count in a row after which the caller is taken to be polling for a change.
constexpr int kPollingRepeats = 3;
// Copies further apart than this are not a pace the rests learn.
constexpr std::uint32_t kLongestPace = 1000;

// What one thread's readings and copies to a window show of the pace it polls the count for.
struct Pace {
  std::uint32_t last = 0;
  int repeats = 0;
  bool waitedBeforeCopy = false;  // it polled the count just before the one the copy came at
  std::uint32_t polledAt = 0;
  bool copied = false;
  std::uint32_t lastCopy = 0;
  std::uint32_t interval = 0;  // from one copy to the next when a poll waited for it; 0 unknown
  bool restedToDue = false;    // the last rest went to the count the pace gave
  std::uint32_t due = 0;
};

thread_local Pace pace;

// The count the thread's poll is expected to wait for: one pace after the last copy, where that is
// still ahead; the next count otherwise.
std::uint32_t Due(std::uint32_t now) {
  if (pace.copied && pace.interval != 0) {
    const std::uint32_t due = pace.lastCopy + pace.interval;
    if (static_cast<std::int32_t>(due - now) > 1) {
      return due;
    }
  }
  return now + 1;
}

}  // namespace

DWORD WINAPI GetTickCount() {
  // A loop that waits for the count to move reads it thousands of times a millisecond. Once a
  // thread has read the same count several times in a row, the processor rests until just before
  // the count the thread is expected to wait for: one copy interval after its last copy to a
  // window, as its earlier waits went, or else the next millisecond. Every value returned is still
  // the clock's count at the time.
  std::uint32_t now = platform::ProgramTicks();
  if (now != pace.last) {
    pace.repeats = 0;
  } else if (++pace.repeats >= kPollingRepeats) {
    const std::uint32_t due = Due(now);
    pace.polledAt = now;
    pace.restedToDue = due != now + 1;
    pace.due = due;
    host::RestBeforeTick(platform::HostTicks(now), platform::HostTicks(due));
    const std::uint32_t woken = platform::ProgramTicks();
    if (woken != now) {
      pace.repeats = 0;
    }
    now = woken;
  }
  pace.last = now;
  return now;
}

namespace platform {

void NoteWindowCopy() {
  const std::uint32_t copy = pace.last;
  const bool waited = pace.repeats == 0 && pace.polledAt + 1 == copy;
  if (waited && pace.copied) {
    // The poll waited at the count before this one: this is the count it waited for.
    const std::uint32_t interval = copy - pace.lastCopy;
    pace.interval = interval <= kLongestPace ? interval : 0;
  } else if (pace.restedToDue && copy + 1 == pace.due) {
    // The poll ended on the first reading after a rest to the due count: it may have wanted an
    // earlier one. Learn the pace again.
    pace.interval = 0;
  }
  pace.restedToDue = false;
  pace.lastCopy = copy;
  pace.copied = true;
}

void ResetPace() {
  pace = Pace{};
}

}  // namespace platform
