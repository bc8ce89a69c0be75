#include "platform/pacing/tick_rest.h"

namespace platform {

namespace {

// Two readings this close (50 µs) either side of a change place the moment it happened, and a
// change seen within twice that of where the last one places it shows the phase steady.
constexpr std::int64_t kCloseDivisor = 20000;
// A sleep that runs into the count wanted ends at most this far (0.75 ms) into it, so that a
// wake-up up to 0.25 ms late (Wine's are about 0.07 ms on an idle machine) still falls inside it;
// otherwise it stops short and yields the rest, at most 0.25 ms.
constexpr std::int64_t kLatestIntoCount = 75;
constexpr std::int64_t kLatestIntoCountDivisor = 100000;
constexpr int kLongestBackOff = 1 << 20;

}  // namespace

std::int64_t TickRest::Start(std::uint32_t tick) const {
  return phaseCounter_ + Counts(static_cast<std::int32_t>(tick - phaseTick_));
}

void TickRest::Reading(std::uint32_t tick, std::int64_t counter) {
  const std::int64_t close = countsPerSecond_ / kCloseDivisor;
  if (read_ && tick == lastTick_ + 1 && counter - lastCounter_ <= close) {
    // Where the count does not move on the counter's milliseconds (a timer tick of another
    // length), a sleep timed from the counter could not be placed inside a count.
    const std::int64_t off = phased_ ? counter - Start(tick) : 0;
    steady_ = phased_ && off <= 2 * close && off >= -2 * close;
    phased_ = true;
    phaseTick_ = tick;
    phaseCounter_ = counter;
  }
  if (sleeping_) {
    sleeping_ = false;
    if (sleepRunsIntoCount_ && static_cast<std::int32_t>(tick - sleepUntil_) > 0) {
      // Woke after the count wanted (a busy machine): stop short for a while.
      backOff_ = nextBackOff_;
      if (nextBackOff_ < kLongestBackOff) {
        nextBackOff_ *= 2;
      }
    }
  }
  read_ = true;
  lastTick_ = tick;
  lastCounter_ = counter;
}

std::uint32_t TickRest::Length(std::uint32_t until) {
  const auto ahead = static_cast<std::int32_t>(until - lastTick_);
  std::int64_t ms = 0;
  sleepRunsIntoCount_ = RunsIntoCount();
  if (sleepRunsIntoCount_) {
    const std::int64_t left = Start(until) - lastCounter_;
    if (left > 0) {
      ms = (left * 1000 + countsPerSecond_ - 1) / countsPerSecond_;
      if (Counts(ms) - left > countsPerSecond_ * kLatestIntoCount / kLatestIntoCountDivisor) {
        --ms;
      }
      if (ms > ahead) {
        ms = ahead;
      }
    }
  } else if (ahead > 1) {
    ms = ahead - 1;
  }
  if (backOff_ > 0 && ms > 0) {
    --backOff_;
  }
  sleeping_ = ms > 0;
  sleepUntil_ = until;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace platform
