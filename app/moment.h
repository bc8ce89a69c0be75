// One effect from a chosen moment, frame by frame as its own Run draws it: the effect made anew
// and prepared by its Init, then its animation followed with frame k animated as the tick counter
// tick + k × kFrameInterval would animate it. The frame renderer, the page's stills, the frame
// checks and the benchmarks draw their frames through it.
#pragma once

#include <cstdint>
#include <functional>

#include "app/effect_table.h"
#include "display/display.h"
#include "shell/animation.h"
#include "shell/window.h"

class CMoment {
 public:
  // The random generator is reset first and every seed given to it later replaced by seed, so
  // that a texture seeded from the clock is the same on every run.
  CMoment(const EffectEntry& effect, CDisplay* display, std::uint32_t tick, std::uint32_t seed);

  // Moves the animation on to frame `frame` without drawing the frames between; an earlier frame
  // starts it again.
  void MoveTo(std::uint32_t frame);
  // Draws frame `frame` into the display's frame. The frames before it are not drawn: where an
  // effect leaves part of the frame undrawn, Show gives what Run shows there.
  void Draw(std::uint32_t frame);
  // Draws frames 0 to frames − 1 and copies each to the window with the display's Update, as Run
  // does. shown(k) runs after frame k is copied; returning false ends the frames there.
  void Show(CWindow* window, std::uint32_t frames,
            const std::function<bool(std::uint32_t)>& shown = nullptr);

 private:
  CAnimation* animation_;
  CDisplay* display_;
  std::uint32_t tick_;
  std::uint32_t next_ = 0;  // the frame the animation stands at
};
