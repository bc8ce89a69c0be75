/*
 * Splits each pull of a stream into skipped, silent and played frames, so that the net silence
 * given comes to match the time held. Next decides the split and records where its play begins;
 * Fade then shapes those same frames from that record, so it belongs between one Next and the
 * following one. The balance of silence carried across calls makes the result independent of their
 * sizes.
 */
#include "platform/audio/hold_follower.h"

#include <algorithm>

namespace platform {

HoldFollower::Plan HoldFollower::Next(int frames, const Hold& hold) {
  Plan plan;
  const auto count = static_cast<std::uint64_t>(std::max(frames, 0));
  playInGrace_ = false;
  if (hold.on) {
    if (hold.serial != serial_) {
      serial_ = hold.serial;
      grace_ = 0;
      graceLength_ = std::max<std::uint64_t>(hold.afterFrames, kFadeFrames);
    }
    const std::uint64_t play = std::min(count, graceLength_ - grace_);
    playGrace_ = grace_;
    playInGrace_ = true;
    grace_ += play;
    plan.play = static_cast<int>(play);
    plan.silenceAfter = static_cast<int>(count - play);
    // What the stream would have played in the grace is not owed: only time past it is held.
    silenced_ += count - play;
  } else {
    if (hold.heldFrames > silenced_) {
      // With 200 frames already silenced and 700 held, 500 are owed: a call for 300 is all silence
      // and leaves 200 for the next.
      const std::uint64_t owed = std::min(count, hold.heldFrames - silenced_);
      plan.silenceBefore = static_cast<int>(owed);
      silenced_ += owed;
    } else {
      plan.skip = silenced_ - hold.heldFrames;
      silenced_ = hold.heldFrames;
    }
    plan.play = static_cast<int>(count) - plan.silenceBefore;
  }
  if (plan.silenceBefore > 0) {
    sinceSilence_ = 0;
  }
  playSinceSilence_ = sinceSilence_;
  played_ = plan.play;
  sinceSilence_ = plan.silenceAfter > 0 ? 0 : sinceSilence_ + static_cast<std::uint64_t>(plan.play);
  return plan;
}

void HoldFollower::Fade(float* samples) const {
  for (int i = 0; i < played_; ++i) {
    float gain = 1.0f;
    const std::uint64_t since = playSinceSilence_ + static_cast<std::uint64_t>(i);
    if (since < kFadeFrames) {
      gain = static_cast<float>(since) / kFadeFrames;
    }
    if (playInGrace_) {
      const std::uint64_t left = graceLength_ - (playGrace_ + static_cast<std::uint64_t>(i));
      if (left <= kFadeFrames) {
        // The last frame of the grace has left = 1 and so gain 0, which meets the silence without
        // a step.
        gain = std::min(gain, static_cast<float>(left - 1) / kFadeFrames);
      }
    }
    samples[2 * i] *= gain;
    samples[2 * i + 1] *= gain;
  }
}

void HoldFollower::Settle(const Hold& hold) {
  silenced_ = hold.heldFrames;
  serial_ = hold.serial;
  // Marks the grace as spent, so a hold still on gives silence at once.
  grace_ = graceLength_;
}

}  // namespace platform
