// Any bytes as the tune the SoundFont subset tool cuts for: read as a MIDI file, its notes taken
// preset by preset, a subset of a small SoundFont chosen for them and written. Every note the tune
// plays must keep the presets its program change gets, and what is written must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/formats/midi_file.h"
#include "platform/formats/whole_file.h"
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

// The fuzzers' seed SoundFont: a piano of two key ranges, a kit, mono and stereo samples.
const std::vector<std::uint8_t>& SeedFont() {
  static const std::vector<std::uint8_t> bytes = [] {
    const std::string path = std::string(ORDINEL_SOURCE_DIR) + "/tests/corpus/soundfont/small.sf2";
    auto read = platform::ReadWholeFile(path.c_str(), 1 << 20);
    if (!read) {
      std::abort();
    }
    return *read;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<platform::MidiFile> tune = platform::ReadMidi(std::span(data, size));
  if (!tune) {
    return 0;
  }
  const sf2::TuneUsage usage = sf2::UsageOf(*tune);
  for (const auto& [request, notes] : usage) {
    Require(request.bank <= 128 && request.program < 128);
  }
  std::string error;
  const std::optional<sf2::SoundFont> font = sf2::ReadSoundFont(SeedFont(), error);
  Require(font.has_value());
  const sf2::SubsetChoice choice = sf2::ChooseSubset(*font, usage);
  Require(choice.presets.size() == font->presets.Count());
  for (const auto& [request, notes] : usage) {
    for (const std::size_t preset : sf2::PresetsFor(*font, request)) {
      Require(notes.Empty() || choice.presets[preset]);
    }
  }
  const auto written = sf2::WriteSubset(*font, choice, error);
  Require(written.has_value());
  Require(sf2::ReadSoundFont(*written, error).has_value());
  return 0;
}
