#include "app/effect_table.h"

#include <algorithm>
#include <array>

#include "app/effect_objects.h"

// The effects are never destroyed; they stay reachable from here until the process ends.
CBumpEffect* bumpEffect = nullptr;
CWaveEffect* waveEffect = nullptr;
CBlobEffect* blobEffect = nullptr;
CTorusEffect* torusEffect = nullptr;
CTunnelEffect* tunnelEffect = nullptr;

namespace {

constexpr int kEffectSeconds = 17;

// The animation of the bump light, the wave bars and the blob field is the tick count / 19.
template <typename Effect>
void DrawByTicks(Effect* effect, CDisplay* display, std::uint32_t startTick, int frame) {
  effect->DrawFrame(display,
                    (startTick + static_cast<std::uint32_t>(frame * kFrameInterval)) / 19U);
}

// One line of the table: the object lives in `object`, the rest is the effect's own.
template <typename Effect, Effect** object>
constexpr EffectEntry Entry(std::string_view name, EffectClock clock,
                            void (*drawFrame)(CDisplay*, std::uint32_t, int)) {
  return EffectEntry{
      name, kEffectSeconds, clock,
      // WinMain makes each effect once; the tools and benchmarks that make one again replace it.
      [] {
        delete *object;
        *object = new Effect;
      },
      [](CDisplay* display) { (*object)->Init(display); },
      [](CWindow* window, CDisplay* display, int seconds) {
        return (*object)->Run(window, display, seconds);
      },
      drawFrame};
}

// The start reading, then one reading a frame for the animation. The torus turns by a phase of
// its own and the tunnel by a time value of its own; of the two, only the tunnel takes a reading,
// its uptime, first thing in Run.
constexpr EffectClock kByTicks{1, 0};
constexpr EffectClock kByFrames{0, -1};

const std::array kEffects = {
    Entry<CBumpEffect, &bumpEffect>("bump", kByTicks,
                                    [](CDisplay* d, std::uint32_t tick, int frame) {
                                      DrawByTicks(bumpEffect, d, tick, frame);
                                    }),
    Entry<CWaveEffect, &waveEffect>("wave", kByTicks,
                                    [](CDisplay* d, std::uint32_t tick, int frame) {
                                      DrawByTicks(waveEffect, d, tick, frame);
                                    }),
    Entry<CBlobEffect, &blobEffect>("blob", kByTicks,
                                    [](CDisplay* d, std::uint32_t tick, int frame) {
                                      DrawByTicks(blobEffect, d, tick, frame);
                                    }),
    Entry<CTorusEffect, &torusEffect>("torus", kByFrames,
                                      [](CDisplay* d, std::uint32_t /*tick*/, int frame) {
                                        torusEffect->DrawFrame(
                                            d, kTorusStartPhase + frame * kTorusPhaseStep);
                                      }),
    Entry<CTunnelEffect, &tunnelEffect>("tunnel", kByFrames,
                                        [](CDisplay* d, std::uint32_t tick, int frame) {
                                          // Whole seconds of uptime, then 0.01 and one row up a
                                          // frame, as Run moves them.
                                          tunnelEffect->sprite->y = d->height - frame;
                                          const std::uint32_t uptime = tick / 1000U;
                                          tunnelEffect->DrawFrame(
                                              d, static_cast<double>(uptime) + 0.01 * frame);
                                        }),
};

}  // namespace

std::span<const EffectEntry> Effects() {
  return kEffects;
}

int DemoSeconds() {
  int seconds = 0;
  for (const EffectEntry& effect : kEffects) {
    seconds += effect.seconds;
  }
  return seconds;
}

bool RunSequence(CWindow* window, CDisplay* display, std::span<const EffectEntry> effects) {
  // In order, stopping at the first effect that ends the demo.
  return std::all_of(effects.begin(), effects.end(), [&](const EffectEntry& effect) {
    effect.init(display);
    return effect.run(window, display, effect.seconds);
  });
}
