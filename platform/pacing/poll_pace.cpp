#include "platform/pacing/poll_pace.h"

namespace platform {

bool PollPace::Read(std::uint32_t now, std::uint32_t* until) {
  if (now != last_) {
    last_ = now;
    repeats_ = 0;
    return false;
  }
  if (++repeats_ < kPollingRepeats) {
    return false;
  }
  std::uint32_t due = now + 1;
  if (copied_ && interval_ != 0) {
    const std::uint32_t learned = lastCopy_ + interval_;
    if (static_cast<std::int32_t>(learned - now) > 1) {
      due = learned;
    }
  }
  polledAt_ = now;
  rested_ = true;
  restedToDue_ = due != now + 1;
  due_ = due;
  *until = due;
  return true;
}

void PollPace::Copied() {
  const std::uint32_t copy = last_;
  if (rested_ && repeats_ == 0 && polledAt_ + 1 == copy) {
    // The poll was still waiting at the count before this one: this is the count it waited for.
    const std::uint32_t interval = copy - lastCopy_;
    if (copied_) {
      interval_ = interval <= kLongestPace ? interval : 0;
    }
  } else if (restedToDue_ && copy + 1 == due_) {
    // The poll ended on the first reading after a rest to the learned count: it may have wanted an
    // earlier one. Learn the pace again.
    interval_ = 0;
  }
  rested_ = false;
  restedToDue_ = false;
  lastCopy_ = copy;
  copied_ = true;
}

}  // namespace platform
