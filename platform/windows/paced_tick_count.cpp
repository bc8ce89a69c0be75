// The Windows build's tick count and window copy: the multimedia timer's count, which the
// executable keeps to the millisecond (timer_period.cpp), with the processor resting while a thread
// polls it between copies, as the Linux stand-in's does (see platform/pacing/poll_pace.h), for as
// long as TickRest finds this machine's sleeps allow.
#include <cstdint>

#include "platform/api/win32.h"
#include "platform/pacing/poll_pace.h"
#include "platform/pacing/tick_rest.h"

#undef BitBlt

namespace {

std::int64_t Counter() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

std::int64_t CounterRate() {
  LARGE_INTEGER rate;
  QueryPerformanceFrequency(&rate);
  return rate.QuadPart;
}

platform::TickRest MakeRest() {
  const std::int64_t rate = CounterRate();
  return platform::TickRest(
      rate, platform::TickRest::SleepsAreTimed([] { return timeGetTime(); }, Counter,
                                               [](DWORD ms) { Sleep(ms); }, rate));
}

thread_local platform::PollPace pace;

}  // namespace

namespace platform {

DWORD WINAPI PacedTickCount() {
  DWORD now = timeGetTime();
  std::uint32_t until = 0;
  if (!pace.Read(now, &until)) {
    return now;
  }
  // Made on the first rest, so that a thread that never polls never measures its sleeps.
  thread_local TickRest rest = MakeRest();
  rest.Reading(now, Counter());
  do {
    Sleep(rest.Length(until));
    now = timeGetTime();
    rest.Reading(now, Counter());
  } while (pace.Read(now, &until));
  return now;
}

BOOL WINAPI PacedBitBlt(HDC destination, int x, int y, int width, int height, HDC source,
                        int sourceX, int sourceY, DWORD rop) {
  const BOOL copied = BitBlt(destination, x, y, width, height, source, sourceX, sourceY, rop);
  pace.Copied();
  return copied;
}

}  // namespace platform
