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

// The bytes of the subset file, or empty with the reason in error where it would not fit the
// format's 32-bit sizes (refused before the sample data is copied). The INFO chunks are kept as
// they stand, but for a line in the comment saying what the file is a subset of and how it was
// made.
std::optional<std::vector<std::uint8_t>> WriteSubset(const SoundFont& font,
                                                     const SubsetChoice& choice,
                                                     std::string& error);

}  // namespace sf2
