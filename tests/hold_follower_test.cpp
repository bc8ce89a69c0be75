#include "platform/audio/hold_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using platform::HoldFollower;

// A stream pulled in pieces of one size through one hold: on from frame `from`, off at `to`, with
// the clock held from its grace's end to `to`.
struct Pulling {
  int piece;
  std::uint64_t after;
  std::uint64_t from;
  std::uint64_t to;
};

struct Outcome {
  std::uint64_t consumed = 0;        // frames taken from the stream, skipped or played
  std::uint64_t playedInHold = 0;    // of those, played while the hold was on
  float loudest = 0.0f;              // the largest gain any frame was given
  std::uint64_t quietAfterHold = 0;  // the gain of the first frame played after the silence, ×256
};

Outcome Pull(const Pulling& run, std::uint64_t until) {
  HoldFollower follower;
  Outcome outcome;
  std::vector<float> samples;
  bool silenceSeen = false;
  bool firstAfter = true;
  for (std::uint64_t t = 0; t < until; t += static_cast<std::uint64_t>(run.piece)) {
    HoldFollower::Hold hold;
    hold.on = t >= run.from && t < run.to;
    hold.serial = t >= run.from ? 1 : 0;
    hold.afterFrames = run.after;
    if (t >= run.to) {
      const std::uint64_t graceEnd = run.from + run.after;
      hold.heldFrames = run.to > graceEnd ? run.to - graceEnd : 0;
    }
    const HoldFollower::Plan plan = follower.Next(run.piece, hold);
    EXPECT_EQ(plan.silenceBefore + plan.play + plan.silenceAfter, run.piece);
    outcome.consumed += plan.skip + static_cast<std::uint64_t>(plan.play);
    if (hold.on) {
      outcome.playedInHold += static_cast<std::uint64_t>(plan.play);
    }
    samples.assign(2 * static_cast<std::size_t>(plan.play), 1.0f);
    follower.Fade(samples.data());
    for (const float s : samples) {
      outcome.loudest = std::max(outcome.loudest, s);
    }
    silenceSeen = silenceSeen || plan.silenceBefore > 0 || plan.silenceAfter > 0;
    if (silenceSeen && !hold.on && plan.play > 0 && firstAfter) {
      firstAfter = false;
      outcome.quietAfterHold = static_cast<std::uint64_t>(samples[0] * 256);
    }
  }
  return outcome;
}

// However the stream is pulled, once the hold is over it has given exactly the frames of the time
// not held, and in the hold no more than its grace.
TEST(HoldFollowerTest, StreamIsDelayedByExactlyTheTimeHeldWhateverThePieces) {
  for (const int piece : {1, 64, 441, 1024, 4096}) {
    for (const Pulling shape :
         {Pulling{0, 0, 10'000, 54'100}, Pulling{0, 4410, 10'000, 54'100},
          Pulling{0, 4410, 10'000, 12'000}, Pulling{0, 0, 3, 7}, Pulling{0, 100, 0, 1}}) {
      Pulling run = shape;
      run.piece = piece;
      SCOPED_TRACE(::testing::Message() << "piece " << piece << ", hold " << run.from << "–"
                                        << run.to << " after " << run.after);
      const std::uint64_t until = 200'000;
      const Outcome outcome = Pull(run, until);
      const std::uint64_t graceEnd = run.from + run.after;
      const std::uint64_t held = run.to > graceEnd ? run.to - graceEnd : 0;
      // The last piece may end past `until`.
      const std::uint64_t pulled = (until + piece - 1) / piece * piece;
      EXPECT_EQ(outcome.consumed, pulled - held);
      EXPECT_LE(outcome.playedInHold,
                std::max<std::uint64_t>(run.after, HoldFollower::kFadeFrames));
      EXPECT_LE(outcome.loudest, 1.0f);
    }
  }
}

TEST(HoldFollowerTest, StreamFadesInAfterTheSilence) {
  const Outcome outcome = Pull(Pulling{64, 0, 10'000, 20'000}, 40'000);
  EXPECT_EQ(outcome.quietAfterHold, 0u);
}

TEST(HoldFollowerTest, SettlingForgivesWhatIsOwed) {
  HoldFollower follower;
  HoldFollower::Hold hold;
  hold.heldFrames = 5000;
  follower.Settle(hold);
  const HoldFollower::Plan plan = follower.Next(1024, hold);
  EXPECT_EQ(plan.skip, 0u);
  EXPECT_EQ(plan.silenceBefore, 0);
  EXPECT_EQ(plan.play, 1024);
}

}  // namespace
