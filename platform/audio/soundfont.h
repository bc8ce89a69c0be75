// Where the General MIDI SoundFont is found: the places Debian's SoundFont packages install it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The first of the candidates that is a readable file; empty when there is none.
std::string FindSoundFont();

// Tests replace the candidates to stand for a machine without a SoundFont, or with a broken one;
// platform::Reset puts the standard ones back.
void SetSoundFontCandidates(std::vector<std::string> candidates);
void ResetSoundFontCandidates();

}  // namespace platform
