// Writes the chosen parts of a SoundFont as a SoundFont of their own: the records kept, renumbered
// in their order, and the sample data of the kept samples only, with every offset moved to match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/soundfont_subset/soundfont.h"
#include "tools/soundfont_subset/subset_choice.h"

namespace sf2 {

// Points of silence that follow every sample, as players expect for their interpolation.
constexpr std::size_t kSamplePadding = 46;

// How the kept samples are stored: as they stand (SoundFont 2), or each compressed to an Ogg
// Vorbis stream of its own at a quality from -0.1 to 1.0 (SoundFont 3: a sample's start and end
// are then byte offsets of its stream, its loop points counted from its first point). At 0.4 the
// demo's tune renders level with the uncompressed one's on a loudness meter, in peaks and in
// mono, scene by scene.
struct SampleCoding {
  bool vorbis = false;
  float quality = 0.4F;
};

// The bytes of the subset file, or empty with the reason in error where it would not fit the
// format's 32-bit sizes (refused before the sample data is copied) or a sample cannot be
// compressed. The INFO chunks are kept as they stand, but for a line in the comment saying what
// the file is a subset of and how it was made, and the version, which says 3 for compressed
// samples.
std::optional<std::vector<std::uint8_t>> WriteSubset(const SoundFont& font,
                                                     const SubsetChoice& choice, std::string& error,
                                                     const SampleCoding& coding = {});

}  // namespace sf2
