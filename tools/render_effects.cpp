#include "tools/render_effects.h"

#include <memory>

#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "effects/torus/torus_effect.h"

namespace tools {

namespace {

// One entry for an effect class: the object is made on first use and lives as long as the tool.
template <typename Effect>
RenderEffect Entry(std::string_view name, int readingsBeforeFirst, int readingsBeforeEach) {
  auto effect = std::make_shared<std::unique_ptr<Effect>>();
  auto get = [effect]() -> Effect& {
    if (!*effect) {
      *effect = std::make_unique<Effect>();
    }
    return **effect;
  };
  return RenderEffect{name, readingsBeforeFirst, readingsBeforeEach,
                      [get](CDisplay* display) { get().Init(display); },
                      [get](CWindow* window, CDisplay* display, int seconds) {
                        return get().Run(window, display, seconds);
                      }};
}

}  // namespace

const std::vector<RenderEffect>& RenderEffects() {
  static const std::vector<RenderEffect> effects = {
      // The start reading, then one reading a frame for the animation.
      Entry<CBumpEffect>("bump", 1, 0),
      Entry<CWaveEffect>("wave", 1, 0),
      Entry<CBlobEffect>("blob", 1, 0),
      // The torus turns by a phase of its own and the tunnel by a time value of its own; of the
      // two, only the tunnel takes a reading, its uptime, first thing in Run.
      Entry<CTorusEffect>("torus", 0, -1),
      Entry<CTunnelEffect>("tunnel", 0, -1),
  };
  return effects;
}

}  // namespace tools
