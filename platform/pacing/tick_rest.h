// How long, in whole milliseconds, a thread that waits for a millisecond count may sleep.
//
// Where sleeps end on the timer's ticks (Windows with a 1-ms timer period), a sleep one millisecond
// shorter than the counts ahead ends as the count wanted begins, and the last millisecond is only
// yielded, which costs nothing there. Where sleeps are timed to a fraction of a millisecond (Wine:
// a timed wait on the host), that sleep ends part-way through the millisecond before, and the rest
// of it would be spent yielding in a loop. There a sleep runs on into the count wanted instead:
// timed by a finer counter from the moment the count was last seen to change, it ends early
// enough in that millisecond that a late wake-up still falls inside it.
#pragma once

#include <cstdint>

namespace platform {

class TickRest {
 public:
  // Sleeps after one that ran into its count and woke too late before another may; twice as many
  // again after each such sleep.
  static constexpr int kFirstBackOff = 16;

  // countsPerSecond: the finer counter's rate; sleepsTimed: what SleepsAreTimed found.
  TickRest(std::int64_t countsPerSecond, bool sleepsTimed)
      : countsPerSecond_(countsPerSecond), sleepsTimed_(sleepsTimed) {}

  // A reading of the millisecond count, with the finer counter read just after it. Every reading
  // the waiting thread takes goes through here, the first after each sleep included.
  void Reading(std::uint32_t tick, std::int64_t counter);

  // The milliseconds to sleep from the latest reading to wake while the count is until, which is
  // ahead of it; 0 when the thread should only give up the processor.
  std::uint32_t Length(std::uint32_t until);

  // Whether the next sleep may run into the count it waits for.
  bool RunsIntoCount() const { return sleepsTimed_ && steady_ && backOff_ == 0; }

  // Whether this machine's sleeps are timed rather than held to a timer tick: a 1-ms sleep begun
  // just as the count moves ends well before a second tick. Takes a few milliseconds.
  template <typename Tick, typename Counter, typename Sleep>
  static bool SleepsAreTimed(Tick tick, Counter counter, Sleep sleep, std::int64_t countsPerSecond);

 private:
  // The finer counter's counts in ms milliseconds.
  std::int64_t Counts(std::int64_t ms) const { return ms * countsPerSecond_ / 1000; }
  // The finer counter's reading at which the count tick begins, from the phase.
  std::int64_t Start(std::uint32_t tick) const;

  std::int64_t countsPerSecond_;
  bool sleepsTimed_;
  bool read_ = false;
  std::uint32_t lastTick_ = 0;
  std::int64_t lastCounter_ = 0;
  // A moment the count was seen to change, to within a small part of a millisecond.
  bool phased_ = false;
  std::uint32_t phaseTick_ = 0;
  std::int64_t phaseCounter_ = 0;
  // The latest change seen fell where the one before it placed it.
  bool steady_ = false;
  // The sleep being taken, judged by the reading after it.
  bool sleeping_ = false;
  bool sleepRunsIntoCount_ = false;
  std::uint32_t sleepUntil_ = 0;
  int backOff_ = 0;
  int nextBackOff_ = kFirstBackOff;
};

template <typename Tick, typename Counter, typename Sleep>
bool TickRest::SleepsAreTimed(Tick tick, Counter counter, Sleep sleep,
                              std::int64_t countsPerSecond) {
  constexpr int kTries = 3;
  bool timed = false;
  for (int i = 0; i < kTries && !timed; ++i) {
    const auto from = tick();
    while (tick() == from) {
      sleep(0);
    }
    const std::int64_t start = counter();
    sleep(1);
    // Held to ticks, it ends nearly two ticks later; timed, a little over one millisecond.
    timed = counter() - start < countsPerSecond * 13 / 10000;
  }
  return timed;
}

}  // namespace platform
