// Keeps a stream in step with a clock that can be held: while a hold is on, the stream plays on
// for the hold's grace and then gives silence in its place, and once the hold is over it is
// delayed by exactly the time held, whatever the size and the timing of the calls that pull it.
// Silence that ran longer than the hold is made good by skipping that much of the stream.
#pragma once

#include <cstdint>

namespace platform {

class HoldFollower {
 public:
  // The stream fades out over the end of a hold's grace (which is never shorter) and in again
  // after silence.
  static constexpr int kFadeFrames = 256;

  struct Hold {
    bool on = false;
    std::uint64_t serial = 0;  // a new number for each hold
    std::uint64_t afterFrames = 0;
    std::uint64_t heldFrames = 0;  // by the holds that ended
  };

  // How the next frames are made, in this order: the stream's frames to render and throw away,
  // frames of silence, frames of the stream, then frames of silence again.
  struct Plan {
    std::uint64_t skip = 0;
    int silenceBefore = 0;
    int play = 0;
    int silenceAfter = 0;
  };

  Plan Next(int frames, const Hold& hold);
  // Shapes the frames of the last plan's play: the fade-out before a hold's silence, the fade-in
  // after silence. samples holds plan.play interleaved stereo frames.
  void Fade(float* samples) const;

  // From now on the stream owes nothing and is owed nothing, as after a jump to a new place.
  void Settle(const Hold& hold);

 private:
  std::uint64_t silenced_ = 0;  // frames of silence given in the stream's place, less skipped ones
  std::uint64_t serial_ = 0;    // the last hold seen
  std::uint64_t grace_ = 0;     // frames of the stream played since that hold began
  std::uint64_t graceLength_ = 0;
  std::uint64_t sinceSilence_ = kFadeFrames;  // frames played since the last silence
  // For Fade: where the last plan's play began.
  std::uint64_t playGrace_ = 0;  // its first frame's place in the grace, when in one
  bool playInGrace_ = false;
  std::uint64_t playSinceSilence_ = 0;
  int played_ = 0;
};

}  // namespace platform
