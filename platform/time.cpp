#include <cstdint>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"
#include "platform/pacing/poll_pace.h"
#include "platform/program_time.h"

namespace {

thread_local platform::PollPace pace;

}  // namespace

DWORD WINAPI GetTickCount() {
  // A loop that waits for the count to move reads it thousands of times a millisecond; the
  // processor rests while it waits (see PollPace). Every value returned is still the clock's count
  // at the time.
  std::uint32_t now = platform::ProgramTicks();
  std::uint32_t until = 0;
  while (pace.Read(now, &until)) {
    host::RestBeforeTick(platform::HostTicks(now), platform::HostTicks(until));
    now = platform::ProgramTicks();
  }
  return now;
}

namespace platform {

void NoteWindowCopy() {
  pace.Copied();
}

void ResetPace() {
  pace = PollPace{};
}

}  // namespace platform
