#include "platform/pacing/poll_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A thread that draws for a while and then polls the millisecond count until `pace` ms have passed
// since its last copy, on a clock in microseconds where a reading costs a little and a rest wakes
// 50 µs before the count it was given begins, as the real host's does.
struct Poller {
  std::uint64_t micros = 0;
  platform::PollPace pace;
  int sleeps = 0;  // rests that let the clock move on

  std::uint32_t Count() const { return static_cast<std::uint32_t>(micros / 1000); }

  std::uint32_t Read() {
    micros += 1;
    std::uint32_t now = Count();
    std::uint32_t until = 0;
    while (pace.Read(now, &until)) {
      const std::uint64_t wake = std::uint64_t{until} * 1000 - 50;
      if (wake > micros) {
        micros = wake;
        ++sleeps;
      }
      micros += 1;
      now = Count();
    }
    return now;
  }

  // One frame: the drawing, then the wait, then the copy. Returns the count of the copy.
  std::uint32_t Frame(std::uint32_t drawMicros, std::uint32_t paceMs, std::uint32_t lastCopy) {
    micros += drawMicros;
    std::uint32_t now = Read();
    while (static_cast<std::int32_t>(now - lastCopy) < static_cast<std::int32_t>(paceMs)) {
      now = Read();
    }
    pace.Copied();
    Read();  // the budget test after the copy
    return now;
  }
};

// Every copy comes at the first count the poll allows, never later, whatever the drawing takes;
// once the pace is learned, a frame's wait is one rest.
TEST(PollPaceTest, EveryCopyComesAtTheFirstCountAllowedWithOneRestAFrame) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> draws;  // microseconds, repeated
    std::uint32_t paceMs;
  };
  for (const Case& c :
       {Case{"fast", {2000}, 10}, Case{"varied", {2500, 9000, 500, 6100}, 10},
        Case{"some slow", {3000, 14000, 3000, 3000, 25000}, 10}, Case{"other pace", {1200}, 7}}) {
    SCOPED_TRACE(c.name);
    Poller poller;
    poller.micros = 5'000'123;
    std::uint32_t lastCopy = poller.Read();
    int steadySleeps = 0;
    int steadyFrames = 0;
    for (int frame = 0; frame < 200; ++frame) {
      const std::uint32_t draw = c.draws[static_cast<std::size_t>(frame) % c.draws.size()];
      const std::uint32_t drawnAt = static_cast<std::uint32_t>((poller.micros + draw) / 1000);
      const int sleepsBefore = poller.sleeps;
      const std::uint32_t copy = poller.Frame(draw, c.paceMs, lastCopy);
      const std::uint32_t allowed = static_cast<std::int32_t>(drawnAt - (lastCopy + c.paceMs)) > 0
                                        ? drawnAt
                                        : lastCopy + c.paceMs;
      ASSERT_EQ(copy, allowed) << "frame " << frame;
      if (frame >= 10 && draw < c.paceMs * 1000 - 1000) {
        steadySleeps += poller.sleeps - sleepsBefore;
        ++steadyFrames;
      }
      lastCopy = copy;
    }
    EXPECT_EQ(poller.pace.Interval(), c.paceMs);
    EXPECT_LE(steadySleeps, steadyFrames * 2);
    EXPECT_GE(steadySleeps, steadyFrames);
  }
}

// A poll that starts waiting for a shorter pace than it learned is late once, then learned again.
TEST(PollPaceTest, ShorterPaceIsLateOnceThenLearned) {
  Poller poller;
  std::uint32_t lastCopy = poller.Read();
  for (int frame = 0; frame < 20; ++frame) {
    lastCopy = poller.Frame(1000, 10, lastCopy);
  }
  ASSERT_EQ(poller.pace.Interval(), 10u);
  int late = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const std::uint32_t copy = poller.Frame(1000, 4, lastCopy);
    late += copy - lastCopy > 4 ? 1 : 0;
    lastCopy = copy;
  }
  EXPECT_LE(late, 1);
  EXPECT_EQ(poller.pace.Interval(), 4u);
}

}  // namespace
