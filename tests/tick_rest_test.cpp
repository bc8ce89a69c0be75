#include "platform/pacing/tick_rest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pacing/poll_pace.h"

namespace {

// How a machine's sleeps end, on a clock in nanoseconds where the finer counter runs at 10 MHz.
enum class Sleeps {
  kTimed,    // on time, 70 µs late, as a timed wait on the host (Wine)
  kOnTicks,  // at the first 1-ms timer tick after their length, the count moving on each tick
};

// The paced loop of the program's display: draw, poll the count through PollPace and TickRest
// until 10 ms have passed since the last copy, copy.
struct Machine {
  explicit Machine(Sleeps kind)
      : sleeps(kind),
        rest(kCounterRate, platform::TickRest::SleepsAreTimed(
                               [this] {
                                 nanos += 1'000;
                                 return Count();
                               },
                               [this] { return nanos / 100; },
                               [this](std::uint32_t ms) { Sleep(ms); }, kCounterRate)) {}

  static constexpr std::int64_t kCounterRate = 10'000'000;
  Sleeps sleeps;
  std::int64_t nanos = 1'234'567;
  platform::PollPace pace;
  int yields = 0;
  int sleepsTaken = 0;
  int spikeEvery = 0;  // every so many timed sleeps wake 0.5 ms late, as on a busy machine
  platform::TickRest rest;

  std::uint32_t Count() const { return static_cast<std::uint32_t>(nanos / 1'000'000); }

  void Sleep(std::uint32_t ms) {
    if (ms == 0) {
      ++yields;
      nanos += 3'000;
      return;
    }
    const std::int64_t due = nanos + std::int64_t{ms} * 1'000'000;
    if (sleeps == Sleeps::kTimed) {
      ++sleepsTaken;
      nanos = due + (spikeEvery != 0 && sleepsTaken % spikeEvery == 0 ? 500'000 : 70'000);
    } else {
      nanos = (due + 999'999) / 1'000'000 * 1'000'000 + 5'000;
    }
  }

  std::uint32_t Read() {
    nanos += 1'000;
    std::uint32_t now = Count();
    rest.Reading(now, nanos / 100);
    std::uint32_t until = 0;
    while (pace.Read(now, &until)) {
      Sleep(rest.Length(until));
      nanos += 1'000;
      now = Count();
      rest.Reading(now, nanos / 100);
    }
    return now;
  }

  std::uint32_t Frame(std::int64_t drawNanos, std::uint32_t lastCopy) {
    nanos += drawNanos;
    std::uint32_t now = Read();
    while (static_cast<std::int32_t>(now - lastCopy) < 10) {
      now = Read();
    }
    pace.Copied();
    Read();  // the budget test after the copy
    return now;
  }
};

// Whatever the machine's sleeps, every copy comes at the count the pace allows, never a
// millisecond late; where sleeps are timed, a frame's wait yields the processor about once instead
// of spinning through its last millisecond, and where they end on ticks it never runs into a count.
TEST(TickRestTest, CopiesComeOnTheirCountAndOnlyTimedSleepsRunIntoIt) {
  struct Case {
    const char* name;
    Sleeps sleeps;
    std::vector<std::int64_t> draws;  // nanoseconds, repeated
  };
  const std::vector<Case> cases = {
      {"timed, short drawing", Sleeps::kTimed, {300'000}},
      {"timed, drawing ending late in a millisecond", Sleeps::kTimed, {850'000}},
      {"timed, varied drawing", Sleeps::kTimed, {1'900'000, 400'000, 7'300'000, 5'550'000}},
      {"1-ms ticks, short drawing", Sleeps::kOnTicks, {300'000}},
      {"1-ms ticks, varied drawing", Sleeps::kOnTicks, {1'900'000, 400'000, 7'300'000, 999'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every drawing length the machine's tick could meet, in steps of 10 µs.
    for (std::int64_t shift = 0; shift < 1'000'000; shift += 10'000) {
      SCOPED_TRACE(shift);
      Machine machine(c.sleeps);
      std::uint32_t copy = machine.Frame(0, 0);
      constexpr int kFrames = 300;
      int late = 0;
      int yieldsAfterLearning = 0;
      for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kFrames / 2) {
          yieldsAfterLearning = machine.yields;
        }
        const std::int64_t draw = c.draws[static_cast<std::size_t>(frame) % c.draws.size()] + shift;
        const std::uint32_t next = machine.Frame(draw, copy);
        // The first frames learn the pace; from then on each copy is on the count allowed.
        if (frame >= 4 && next != copy + 10) {
          ++late;
        }
        copy = next;
      }
      EXPECT_EQ(machine.rest.RunsIntoCount(), c.sleeps == Sleeps::kTimed);
      if (c.sleeps == Sleeps::kTimed) {
        EXPECT_EQ(late, 0);
        // At most 0.28 ms a frame of 4-µs yields, where a spin through the last millisecond
        // would average 0.5 ms and take up to 1 ms.
        EXPECT_LE(machine.yields - yieldsAfterLearning, kFrames / 2 * 70);
      } else {
        EXPECT_EQ(late, 0);
      }
    }
  }
}

// On a machine busy enough that a timed sleep now and then wakes 0.5 ms late, a sleep that ran
// into its count and so came late backs the next ones off: few copies of a long run are late.
TEST(TickRestTest, LateWakeUpsBackOff) {
  for (std::int64_t draw = 0; draw < 1'000'000; draw += 50'000) {
    SCOPED_TRACE(draw);
    Machine machine(Sleeps::kTimed);
    machine.spikeEvery = 7;
    std::uint32_t copy = machine.Frame(0, 0);
    int late = 0;
    for (int frame = 0; frame < 1000; ++frame) {
      const std::uint32_t next = machine.Frame(draw, copy);
      if (frame >= 4 && next != copy + 10) {
        ++late;
      }
      copy = next;
    }
    EXPECT_LE(late, 8);
  }
}

}  // namespace
