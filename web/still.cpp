#include "web/still.h"

#include <memory>

#include "app/effect_table.h"
#include "display/display_two.h"
#include "platform/api/win32.h"
#include "platform/hosts/web/web_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "shell/window.h"

namespace {

// A budget that the frames asked for never use up.
constexpr int kNoBudget = 2'000'000;

}  // namespace

bool RunStill(std::string_view name, std::uint32_t tick, std::uint32_t frame, std::uint32_t seed) {
  const EffectEntry* effect = nullptr;
  for (const EffectEntry& candidate : Effects()) {
    if (candidate.name == name) {
      effect = &candidate;
    }
  }
  if (effect == nullptr) {
    return false;
  }
  platform::Reset();
  ResetRandom();
  OverrideRandomSeed(seed);
  web::SetVirtualTicks(0);

  CWindow window("Ordinel", 640, 400);
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  effect->make();
  effect->init(display.get());

  std::uint32_t k = 0;
  web::OnPresent([&] {
    ++k;
    if (k == frame + 1) {
      web::PushEvent(host::Event{host::EventKind::KeyDown, VK_ESCAPE});
    } else if (effect->clock.readingsBeforeEach >= 0) {
      // The budget reading and the frame's own readings come before the one that animates it.
      web::SetVirtualTicks(tick + kFrameInterval * k - 1 -
                           static_cast<std::uint32_t>(effect->clock.readingsBeforeEach));
    }
  });
  web::SetVirtualTicks(tick - static_cast<std::uint32_t>(effect->clock.readingsBeforeFirst));
  effect->run(&window, display.get(), kNoBudget);
  web::OnPresent(nullptr);
  web::ShowNewestFrame();
  return true;
}
