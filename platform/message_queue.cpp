#include "platform/message_queue.h"

namespace platform {
namespace {

bool IsKeyDown(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

bool IsKeyUp(UINT message) {
  return message == WM_KEYUP || message == WM_SYSKEYUP;
}

// The index of the up that ends the press at `down`, if it is still unread; 0 if not.
std::size_t UpOf(const std::deque<MSG>& input, std::size_t down) {
  for (std::size_t i = down + 1; i < input.size(); ++i) {
    if (input[i].hwnd == input[down].hwnd && input[i].wParam == input[down].wParam) {
      return IsKeyUp(input[i].message) ? i : 0;
    }
  }
  return 0;
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && msg.hwnd != window) {
    return false;
  }
  if (filterMin == 0 && filterMax == 0) {
    return true;
  }
  return msg.message >= filterMin && msg.message <= filterMax;
}

bool TakeFrom(std::deque<MSG>& messages, MSG* msg, HWND window, UINT filterMin, UINT filterMax,
              bool remove) {
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (Matches(*it, window, filterMin, filterMax)) {
      *msg = *it;
      if (remove) {
        messages.erase(it);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

void MessageQueue::Post(const MSG& msg) {
  posted_.push_back(msg);
}

void MessageQueue::PostKey(const MSG& msg, bool repeat) {
  if (repeat && !input_.empty()) {
    MSG& last = input_.back();
    if (last.hwnd == msg.hwnd && last.message == msg.message && last.wParam == msg.wParam) {
      const LPARAM count = last.lParam & kRepeatCountMask;
      if (count < kRepeatCountMask) {
        last.lParam = (last.lParam & ~kRepeatCountMask) | (count + 1);
      }
      return;
    }
  }
  input_.push_back(msg);
  DropOldestKeystrokes();
}

void MessageQueue::NoteMove(const MSG& msg) {
  moved_ = true;
  move_ = msg;
}

bool MessageQueue::Take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (TakeFrom(posted_, msg, window, filterMin, filterMax, remove) ||
      TakeFrom(input_, msg, window, filterMin, filterMax, remove)) {
    return true;
  }
  if (moved_ && Matches(move_, window, filterMin, filterMax)) {
    *msg = move_;
    moved_ = !remove;
    return true;
  }
  return false;
}

// Keeps unread keyboard input within kTypeAhead messages by dropping the oldest whole keystrokes
// (a press and its release, both unread). A release whose press was read stays, so no key is left
// down, and so does the newest press, however far over the bound that leaves the buffer. A flood of
// typing therefore never stands between the program and the key it is waiting for.
void MessageQueue::DropOldestKeystrokes() {
  while (input_.size() > kTypeAhead) {
    std::size_t newestDown = input_.size();
    for (std::size_t i = 0; i < input_.size(); ++i) {
      if (IsKeyDown(input_[i].message)) {
        newestDown = i;
      }
    }
    std::size_t down = 0;
    std::size_t up = 0;
    for (; down < newestDown; ++down) {
      if (IsKeyDown(input_[down].message)) {
        up = UpOf(input_, down);
        if (up != 0) {
          break;
        }
      }
    }
    if (up == 0) {
      return;
    }
    // The later one first: erasing from a deque moves the elements after it.
    input_.erase(input_.begin() + static_cast<std::ptrdiff_t>(up));
    input_.erase(input_.begin() + static_cast<std::ptrdiff_t>(down));
  }
}

}  // namespace platform
