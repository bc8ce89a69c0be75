// How a thread that polls the millisecond count between its copies to a window may rest: once it
// has read the same count several times in a row it is polling, and it may rest until just before
// the count it waits for. That count is learned from its copies: one copy interval after the last
// copy, where an earlier poll was seen waiting for exactly that interval; the next millisecond
// until then, or where a copy shows that a rest went too far. Both the stand-in's tick count and
// the Windows build's use it, each with its own clock and sleep.
#pragma once

#include <cstdint>

namespace platform {

class PollPace {
 public:
  // Readings of one count in a row after which the caller is taken to be polling for a change.
  static constexpr int kPollingRepeats = 3;
  // Copies further apart than this are not a pace to learn.
  static constexpr std::uint32_t kLongestPace = 1000;

  // Takes a reading of the count. True when the caller should rest before reading again, until
  // just before the count *until begins; the reading after the rest is taken again through Read.
  bool Read(std::uint32_t now, std::uint32_t* until);
  // The thread copied to a window just after its last reading.
  void Copied();

  // The interval learned between copies; 0 while it is not known.
  std::uint32_t Interval() const { return interval_; }

 private:
  std::uint32_t last_ = 0;
  int repeats_ = 0;
  std::uint32_t polledAt_ = 0;  // the count at the latest rest
  bool rested_ = false;         // a rest since the last copy
  bool restedToDue_ = false;    // the latest rest went to the learned count, not the next one
  std::uint32_t due_ = 0;
  bool copied_ = false;
  std::uint32_t lastCopy_ = 0;
  std::uint32_t interval_ = 0;
};

}  // namespace platform
