/*
 * Replays one effect's animation by frame number: next_ counts the Steps taken since the last
 * Start, so drawing frames in rising order costs one Step each.
 */
#include "app/moment.h"

#include "shell/random.h"

CMoment::CMoment(const EffectEntry& effect, CDisplay* display, std::uint32_t tick,
                 std::uint32_t seed)
    : display_(display), tick_(tick) {
  ResetRandom();
  OverrideRandomSeed(seed);
  effect.make();
  effect.init(display);
  animation_ = effect.animation();
  animation_->Start(display_, FrameClock::At(tick_));
}

void CMoment::MoveTo(std::uint32_t frame) {
  // Going from frame 50 back to 10 means a new Start and ten Steps; asking for the same frame
  // again takes none.
  if (frame < next_) {
    animation_->Start(display_, FrameClock::At(tick_));
    next_ = 0;
  }
  for (; next_ < frame; ++next_) {
    animation_->Step();
  }
}

void CMoment::Draw(std::uint32_t frame) {
  MoveTo(frame);
  animation_->Draw(display_, FrameClock::At(tick_ + kFrameInterval * frame));
}

void CMoment::Show(CWindow* window, std::uint32_t frames,
                   const std::function<bool(std::uint32_t)>& shown) {
  for (std::uint32_t k = 0; k < frames; ++k) {
    Draw(k);
    display_->Update(window->hwnd);
    if (shown && !shown(k)) {
      return;
    }
  }
}
