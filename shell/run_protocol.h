// The frame loop that every effect's Run follows: one pump step, the Escape test, the effect's
// frame, the paced Update, then the budget test; a used-up budget ends with one black frame.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "platform/api/win32.h"
#include "shell/animation.h"
#include "shell/window.h"

// Runs the loop for a budget of whole seconds counted from entry. prepare runs once after the
// start time is taken; drawFrame draws one whole frame. True when the budget was used up, false
// when the user quit.
template <typename Prepare, typename DrawFrame>
bool RunFrames(CWindow* window, CDisplay* display, int seconds, Prepare prepare,
               DrawFrame drawFrame) {
  const DWORD start = GetTickCount();
  prepare();
  for (;;) {
    if (!window->HandleMessages()) {
      return false;
    }
    if (keyState[VK_ESCAPE] != 0) {
      return false;
    }
    drawFrame();
    display->Update(window->hwnd);
    // Taken in 32 bits and read as signed, so a wrap of the tick counter does no harm.
    const DWORD now = seconds != 0 ? GetTickCount() : start;
    const auto elapsed = static_cast<std::int32_t>(now - start);
    if (elapsed >= seconds * 1000) {
      display->Clear(0, 0, 0);
      display->Update(window->hwnd);
      return true;
    }
  }
}

template <typename DrawFrame>
bool RunFrames(CWindow* window, CDisplay* display, int seconds, DrawFrame drawFrame) {
  return RunFrames(
      window, display, seconds, [] {}, drawFrame);
}

// An effect's own Run: its animation started, then drawn and stepped once a frame, on the tick
// counter.
template <typename Effect>
bool RunAnimation(CWindow* window, CDisplay* display, int seconds, Effect* effect) {
  const FrameClock clock = FrameClock::TickCounter();
  effect->Start(display, clock);
  return RunFrames(window, display, seconds, [&] {
    effect->Draw(display, clock);
    effect->Step();
  });
}
