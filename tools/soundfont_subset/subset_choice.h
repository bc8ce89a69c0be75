// Which parts of a SoundFont a tune can reach: the presets its program changes pick (with the
// synthesiser's fallbacks where a preset is missing), the zones whose key and velocity ranges
// cover a note played through them, the instruments those zones use, and the samples of the
// instrument zones kept, with their linked stereo halves.
#pragma once

#include <vector>

#include "tools/soundfont_subset/soundfont.h"
#include "tools/soundfont_subset/tune_usage.h"

namespace sf2 {

// One flag per record of the source: per preset and instrument header, per zone (bag) and per
// sample header, terminal records left out.
struct SubsetChoice {
  std::vector<bool> presets;
  std::vector<bool> presetZones;
  std::vector<bool> instruments;
  std::vector<bool> instrumentZones;
  std::vector<bool> samples;
};

// The presets that a program change asking for request gets: those with its bank and program;
// where there is none, program 0 of bank 128 on the drum channel, else the same program in bank
// 0, else program 0 of bank 0.
std::vector<std::size_t> PresetsFor(const SoundFont& font, const PresetRequest& request);

SubsetChoice ChooseSubset(const SoundFont& font, const TuneUsage& usage);

}  // namespace sf2
