/*
 * Replays an effect from its first frame up to the requested one, then presents that last picture.
 */
#include "web/still.h"

#include <memory>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
#include "platform/hosts/web/web_host.h"
#include "platform/testing.h"
#include "shell/window.h"

bool RunStill(std::string_view name, std::uint32_t tick, std::uint32_t frame, std::uint32_t seed) {
  const EffectEntry* effect = FindEffect(name);
  // Looked up before the reset, so an unknown name leaves the platform untouched.
  if (effect == nullptr) {
    return false;
  }
  platform::Reset();
  // The virtual clock only paces the copies; the moment gives the effect its readings.
  web::SetVirtualTicks(0);

  CWindow window("Ordinel", 640, 400);
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  CMoment moment(*effect, display.get(), tick, seed);
  // A count, not an index: frame 0 needs one frame shown, frame 9999 needs 10000.
  moment.Show(&window, frame + 1);
  web::ShowNewestFrame();
  return true;
}
