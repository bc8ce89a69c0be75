// How an effect moves from one frame to the next, written once for each effect: its own Run
// follows it on the tick counter, and the tools that draw a chosen moment follow the same steps on
// readings they choose.
#pragma once

#include "display/display.h"
#include "platform/api/win32.h"

// The clock an animation reads. While the demo runs it is the tick counter, read at the moment the
// animation asks for it; a drawn moment gives the reading the counter would show then.
class FrameClock {
 public:
  static FrameClock TickCounter() { return {true, 0}; }
  static FrameClock At(DWORD reading) { return {false, reading}; }

  DWORD Now() const { return live_ ? GetTickCount() : reading_; }

 private:
  FrameClock(bool live, DWORD reading) : live_(live), reading_(reading) {}

  bool live_;
  DWORD reading_;
};

class CAnimation {
 public:
  // What the effect does once before its first frame: a reading of the clock, a cleared frame, a
  // phase set back to its start.
  virtual void Start(CDisplay* display, const FrameClock& clock) = 0;
  // Draws the current frame; an effect that follows the clock reads it here.
  virtual void Draw(CDisplay* display, const FrameClock& clock) = 0;
  // Moves on to the next frame; an effect that advances per frame, not per millisecond, moves here.
  virtual void Step() = 0;

 protected:
  // The effects are deleted through their own types, never through this one.
  ~CAnimation() = default;
};
