// Any bytes as a SoundFont: read, a subset chosen for a tune that plays a spread of keys and
// velocities on the first preset, the standard piano and the standard kit, and written. Whatever
// is written must read back as a SoundFont, with every sample inside its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "tools/soundfont_subset/soundfont.h"
#include "tools/soundfont_subset/soundfont_writer.h"
#include "tools/soundfont_subset/subset_choice.h"
#include "tools/soundfont_subset/tune_usage.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::optional<sf2::SoundFont> font = sf2::ReadSoundFont(std::span(data, size), error);
  if (!font) {
    Require(!error.empty());
    return 0;
  }
  sf2::NoteSet notes;
  for (int key = 0; key < 128; key += 5) {
    for (int velocity = 1; velocity < 128; velocity += 21) {
      notes.Add(key, velocity);
    }
  }
  sf2::TuneUsage usage{{{0, 0, false}, notes}, {{128, 0, true}, notes}};
  if (font->presets.Count() > 0) {
    const sf2::PresetHeader& first = font->presets.headers[0];
    usage[{first.bank, first.preset, first.bank == 128}] = notes;
  }
  const sf2::SubsetChoice choice = sf2::ChooseSubset(*font, usage);
  const auto written = sf2::WriteSubset(*font, choice, error);
  if (!written) {
    return 0;
  }
  const std::optional<sf2::SoundFont> subset = sf2::ReadSoundFont(*written, error);
  Require(subset.has_value());
  for (std::size_t i = 0; i < subset->SampleCount(); ++i) {
    const sf2::SampleHeader& sample = subset->samples[i];
    Require((sample.type & sf2::kRomSample) != 0 ||
            std::uint64_t{sample.end} + sf2::kSamplePadding <= subset->Points());
  }
  return 0;
}
