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

// Where the object of an effect lives that nothing outside the table names.
template <typename Effect>
Effect* tableObject = nullptr;

// One line of the table: the object lives in `object`, the rest is the effect's own.
template <typename Effect, Effect** object = &tableObject<Effect>>
constexpr EffectEntry Entry(std::string_view name) {
  return EffectEntry{
      name, kEffectSeconds,
      // WinMain makes each effect once; the tools and benchmarks that make one again replace it.
      [] {
        delete *object;
        *object = new Effect;
      },
      [](CDisplay* display) { (*object)->Init(display); },
      [](CWindow* window, CDisplay* display, int seconds) {
        return (*object)->Run(window, display, seconds);
      },
      []() -> CAnimation* { return *object; }};
}

const std::array kEffects = {
    Entry<CBumpEffect, &bumpEffect>("bump"),        // a light over a relief
    Entry<CWaveEffect, &waveEffect>("wave"),        // a twisting bar through a stencil
    Entry<CBlobEffect, &blobEffect>("blob"),        // five glowing blobs
    Entry<CTorusEffect, &torusEffect>("torus"),     // a torus over green noise
    Entry<CTunnelEffect, &tunnelEffect>("tunnel"),  // the plasma tunnel and the rising picture
};

}  // namespace

std::span<const EffectEntry> Effects() {
  return kEffects;
}

std::string EffectNames(std::string_view separator) {
  std::string names;
  for (const EffectEntry& effect : kEffects) {
    names += names.empty() ? "" : separator;
    names += effect.name;
  }
  return names;
}

const EffectEntry* FindEffect(std::string_view name) {
  for (const EffectEntry& effect : kEffects) {
    if (effect.name == name) {
      return &effect;
    }
  }
  return nullptr;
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
