// The program's time: the tick count and the music's place in the tune, which stand still
// together while the program is held (waiting while inactive, paused by its player) and go on in
// step afterwards. Below this sits the host's clock, which does not count time the process was
// stopped.
#pragma once

#include <cstdint>

namespace platform {

// Holds the program's time from afterMilliseconds on (0: at once) until the matching ResumeTime;
// holds nest, and time is held while any is. While held, the tick count stands still and the
// music is silent; when the last hold ends both go on from where they stood, the music delayed by
// exactly the time held. A hold that ends before afterMilliseconds have passed holds nothing.
void HoldTime(std::uint32_t afterMilliseconds = 0);
void ResumeTime();

// The host's clock less all the time held so far: what GetTickCount returns.
std::uint32_t ProgramTicks();
// The host's clock reading at which the program's tick count reads programTicks.
std::uint32_t HostTicks(std::uint32_t programTicks);

// What the music reads on its own thread: whether a hold is on, since which one (a new number for
// each hold), how long it lets the music play on, and the time held by the holds that ended.
struct TimeHold {
  bool on = false;
  std::uint64_t serial = 0;
  std::uint32_t afterMilliseconds = 0;
  std::uint64_t heldMilliseconds = 0;
};
TimeHold CurrentHold();

}  // namespace platform
