// The Windows build's tick count and window copy: the multimedia timer's count, which the
// executable keeps to the millisecond (timer_period.cpp), with the processor resting while a thread
// polls it between copies, as the Linux stand-in's does (see platform/pacing/poll_pace.h).
#include "platform/api/win32.h"
#include "platform/pacing/poll_pace.h"

#undef BitBlt

namespace {

thread_local platform::PollPace pace;

}  // namespace

namespace platform {

DWORD WINAPI PacedTickCount() {
  DWORD now = timeGetTime();
  std::uint32_t until = 0;
  while (pace.Read(now, &until)) {
    // A sleep ends at a tick of the 1-ms timer after its length has passed, wherever in the
    // current millisecond it began, so it stops one millisecond short of the count wanted. The last
    // millisecond only gives other threads the processor: a sleep through it could end in the
    // next, and the frame after a late copy would be late too.
    const DWORD ahead = until - now;
    Sleep(ahead > 1 ? ahead - 1 : 0);
    now = timeGetTime();
  }
  return now;
}

BOOL WINAPI PacedBitBlt(HDC destination, int x, int y, int width, int height, HDC source,
                        int sourceX, int sourceY, DWORD rop) {
  const BOOL copied = BitBlt(destination, x, y, width, height, source, sourceX, sourceY, rop);
  pace.Copied();
  return copied;
}

}  // namespace platform
