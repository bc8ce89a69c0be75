#include "tools/soundfont_subset/subset_choice.h"

#include <algorithm>

namespace sf2 {
namespace {

std::vector<std::size_t> Matching(const SoundFont& font, int bank, int program) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < font.presets.Count(); ++i) {
    const PresetHeader& header = font.presets.headers[i];
    if (header.bank == bank && header.preset == program) {
      found.push_back(i);
    }
  }
  return found;
}

struct Range {
  int keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
};

// A zone's ranges. Players honour a key range only as the zone's first generator and a velocity
// range only first or right after the key range; one anywhere else is taken as no limit, which
// can only keep more.
Range RangeOf(std::span<const Generator> generators) {
  Range range;
  std::size_t at = 0;
  if (at < generators.size() && generators[at].oper == kKeyRangeGenerator) {
    range.keyLow = generators[at].amount & 0xFF;
    range.keyHigh = generators[at].amount >> 8;
    ++at;
  }
  if (at < generators.size() && generators[at].oper == kVelocityRangeGenerator) {
    range.velocityLow = generators[at].amount & 0xFF;
    range.velocityHigh = generators[at].amount >> 8;
  }
  return range;
}

// Whether a zone plays a record (an instrument or a sample); a zone without one is global.
bool HasTarget(std::span<const Generator> generators, std::uint16_t oper) {
  return std::any_of(generators.begin(), generators.end(),
                     [&](const Generator& generator) { return generator.oper == oper; });
}

// Marks the zones of one header that notes reach and hands each zone's notes to its target. A
// first zone without a target is the header's global zone and is kept with it; a later one is
// ignored by players and dropped.
template <typename Header, typename Use>
void ChooseZones(const Level<Header>& level, std::size_t header, const NoteSet& notes,
                 std::uint16_t oper, std::vector<bool>& zones, Use use) {
  for (std::size_t bag = level.FirstBag(header); bag < level.EndBag(header); ++bag) {
    const std::span<const Generator> generators = level.Generators(bag);
    if (!HasTarget(generators, oper)) {
      zones[bag] = bag == level.FirstBag(header);
      continue;
    }
    const Range range = RangeOf(generators);
    const NoteSet reached =
        notes.Within(range.keyLow, range.keyHigh, range.velocityLow, range.velocityHigh);
    if (!reached.Empty()) {
      zones[bag] = true;
      // Players take the first; a damaged zone with more keeps them all, so that every number
      // the kept zone holds still names a kept record.
      for (const Generator& generator : generators) {
        if (generator.oper == oper) {
          use(generator.amount, reached);
        }
      }
    }
  }
}

}  // namespace

std::vector<std::size_t> PresetsFor(const SoundFont& font, const PresetRequest& request) {
  std::vector<std::size_t> found = Matching(font, request.bank, request.program);
  if (found.empty() && request.drums) {
    found = Matching(font, 128, 0);
  }
  if (found.empty() && !request.drums) {
    found = Matching(font, 0, request.program);
    if (found.empty()) {
      found = Matching(font, 0, 0);
    }
  }
  return found;
}

SubsetChoice ChooseSubset(const SoundFont& font, const TuneUsage& usage) {
  SubsetChoice choice;
  choice.presets.assign(font.presets.Count(), false);
  choice.presetZones.assign(font.presets.bags.size() - 1, false);
  choice.instruments.assign(font.instruments.Count(), false);
  choice.instrumentZones.assign(font.instruments.bags.size() - 1, false);
  choice.samples.assign(font.SampleCount(), false);

  std::vector<NoteSet> presetNotes(font.presets.Count());
  for (const auto& [request, notes] : usage) {
    for (const std::size_t preset : PresetsFor(font, request)) {
      presetNotes[preset] |= notes;
    }
  }

  std::vector<NoteSet> instrumentNotes(font.instruments.Count());
  for (std::size_t preset = 0; preset < presetNotes.size(); ++preset) {
    if (presetNotes[preset].Empty()) {
      continue;
    }
    choice.presets[preset] = true;
    ChooseZones(font.presets, preset, presetNotes[preset], kInstrumentGenerator, choice.presetZones,
                [&](std::size_t instrument, const NoteSet& notes) {
                  instrumentNotes[instrument] |= notes;
                });
  }

  for (std::size_t instrument = 0; instrument < instrumentNotes.size(); ++instrument) {
    if (instrumentNotes[instrument].Empty()) {
      continue;
    }
    choice.instruments[instrument] = true;
    ChooseZones(font.instruments, instrument, instrumentNotes[instrument], kSampleGenerator,
                choice.instrumentZones,
                [&](std::size_t sample, const NoteSet&) { choice.samples[sample] = true; });
  }

  // A linked half brings its partner, and that one its own, until nothing more is added.
  for (bool added = true; added;) {
    added = false;
    for (std::size_t sample = 0; sample < choice.samples.size(); ++sample) {
      const SampleHeader& header = font.samples[sample];
      const bool linked = (header.type & (kRightSample | kLeftSample | kLinkedSample)) != 0;
      if (choice.samples[sample] && linked && header.link < choice.samples.size() &&
          !choice.samples[header.link]) {
        choice.samples[header.link] = true;
        added = true;
      }
    }
  }
  return choice;
}

}  // namespace sf2
