// One thread's messages, in the order the system hands them out: posted messages first, so a quit
// or a close request never waits behind what the user typed; then keyboard input, held in a short
// type-ahead; then the mouse, which is never queued but only noted, and becomes one WM_MOUSEMOVE
// when the queue is read with nothing else in it. The caller serialises every call.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/api/win32.h"

namespace platform {

// Bits of a key message's second parameter.
constexpr LPARAM kRepeatCountOne = 1;
constexpr LPARAM kRepeatCountMask = 0xFFFF;
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;
constexpr LPARAM kReleasing = LPARAM{1} << 31;

// Unread key messages kept; the program reads one a frame, so a key typed behind a full buffer is
// seen within this many frames.
constexpr std::size_t kTypeAhead = 4;

class MessageQueue {
 public:
  void Post(const MSG& msg);
  // Queues a key message as input. An auto-repeat of the key whose press is still waiting at the
  // end of the input only raises that message's repeat count, so a held key never piles up.
  void PostKey(const MSG& msg, bool repeat);
  // Notes a mouse movement; only the latest is kept.
  void NoteMove(const MSG& msg);
  // The first message that matches, removed when asked.
  bool Take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool Empty() const { return posted_.empty() && input_.empty() && !moved_; }

 private:
  void DropOldestKeystrokes();

  std::deque<MSG> posted_;
  std::deque<MSG> input_;  // keys
  bool moved_ = false;
  MSG move_{};  // the latest movement, while moved_
};

}  // namespace platform
