// The web host's clock: the page's monotonic millisecond clock, steered towards what the audio
// output has been heard to play while there is music, or a virtual one for stills and for runs
// compared with the headless host, and the rest of a program polling it.
#include <emscripten.h>

#include <algorithm>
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

// How the clock follows the music. Once a frame it runs a little faster or slower, by the error
// over kSettle and never by more than kSlew, so that the picture's motion stays smooth; only an
// error past kJump, such as a stall of the page leaves, is put right at once. Put back, the clock
// stands still until it reaches the readings it has handed out, which a stall has mostly passed
// already; where that would be longer than kLongestWait (the music was lost for a while), the
// clock goes on from there and keeps to the music from then on.
constexpr double kSteerEvery = 10.0;
constexpr double kSettle = 1000.0;
constexpr double kSlew = 0.05;
constexpr double kJump = 50.0;
constexpr double kLongestWait = 1000.0;

struct Clock {
  bool virtualTime = false;
  std::uint32_t now = 0;
  // The reading at the page's time real is anchorClock + (real - anchorReal) × rate, and never
  // less than the highest reading handed out: after the clock has been put back, it stands still
  // until it reaches that.
  double anchorReal = 0.0;
  double anchorClock = 0.0;
  double rate = 1.0;
  double highest = 0.0;
  bool following = false;
  double audioStart = 0.0;  // the reading at which the audio output's first frame was due
  double nextSteer = 0.0;
};

Clock& GetClock() {
  static Clock clock;
  return clock;
}

// The reading as the clock runs, which may trail the highest one handed out.
double Running(const Clock& clock, double real) {
  return clock.anchorClock + (real - clock.anchorReal) * clock.rate;
}

void Anchor(Clock& clock, double real, double reading, double rate) {
  clock.anchorReal = real;
  clock.anchorClock = reading;
  clock.rate = rate;
}

// Compares the clock with the music heard now and sets its course until the next time.
void Steer(Clock& clock, double real) {
  clock.nextSteer = real + kSteerEvery;
  const double reading = Running(clock, real);
  const double heard = web::HeardAudio(real);
  if (heard < 0.0) {
    Anchor(clock, real, reading, 1.0);
    return;
  }
  if (clock.audioStart + heard < clock.highest - kLongestWait) {
    clock.audioStart = clock.highest - heard;
  }
  const double error = clock.audioStart + heard - reading;
  if (std::abs(error) > kJump) {
    Anchor(clock, real, reading + error, 1.0);
  } else {
    Anchor(clock, real, reading, 1.0 + std::clamp(error / kSettle, -kSlew, kSlew));
  }
}

// The reading handed out now, with its fraction.
double Read(Clock& clock, double real) {
  if (clock.following && real >= clock.nextSteer) {
    Steer(clock, real);
  }
  clock.highest = std::max(clock.highest, Running(clock, real));
  return clock.highest;
}

// Its low 32 bits wrap like the tick counter.
std::uint32_t Ticks(double reading) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(reading)));
}

}  // namespace

namespace web {

void SetVirtualTicks(std::uint32_t now) {
  Clock& clock = GetClock();
  clock.virtualTime = true;
  clock.now = now;
}

void FollowAudio() {
  Clock& clock = GetClock();
  const double real = emscripten_get_now();
  clock.audioStart = Read(clock, real);
  clock.following = true;
  clock.nextSteer = real;
}

void StopFollowingAudio() {
  Clock& clock = GetClock();
  const double real = emscripten_get_now();
  Anchor(clock, real, Read(clock, real), 1.0);
  clock.following = false;
}

}  // namespace web

namespace host {

std::uint32_t Ticks() {
  Clock& clock = GetClock();
  if (clock.virtualTime) {
    return clock.now++;
  }
  return ::Ticks(Read(clock, emscripten_get_now()));
}

std::uint32_t StampTicks() {
  Clock& clock = GetClock();
  return clock.virtualTime ? clock.now : Ticks();
}

void RestBeforeTick(std::uint32_t reading, std::uint32_t tick) {
  // A paused program's time stands still, so its poll would never see the next tick.
  web::WaitWhilePaused();
  Clock& clock = GetClock();
  if (clock.virtualTime) {
    return;
  }
  const double real = emscripten_get_now();
  const double running = Running(clock, real);
  const double shown = std::floor(std::max(running, clock.highest));
  if (::Ticks(shown) != reading) {
    return;
  }
  // A clock put back waits for the music, which goes on only while it is fed.
  if (running < shown) {
    web::PumpAudio();
  }
  // Timers count whole milliseconds and often end late by part of one, so a rest towards a tick
  // further off ends a timer's lateness before it; the poll's later rests come a millisecond at a
  // time. Those wait a timer's millisecond where enough of this one is left (it ends in the next)
  // and otherwise only give the browser its turn. The clock's milliseconds are the page's over
  // its rate.
  const double left = (static_cast<std::int32_t>(tick - reading) + (shown - running)) / clock.rate;
  if (left > 1.0 + kTimerLateness) {
    ordinel_web_rest(static_cast<int>(left - kTimerLateness));
  } else {
    ordinel_web_rest((shown + 1.0 - running) / clock.rate > kLeastTimerRest ? 1 : 0);
  }
}

}  // namespace host
