// Where the General MIDI SoundFont is found: the places Debian's SoundFont packages install it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The first of the candidates that is a readable file; empty when there is none. Given the tune's
// file, with the standard candidates, the tune's own SoundFont beside the program, or else in the
// installed data folder, comes first where it was cut for that tune from that first candidate
// (platform/audio/tune_soundfont.h).
std::string FindSoundFont(const char* tune = nullptr);

// Tests replace the candidates to stand for a machine without a SoundFont, or with a broken one;
// platform::Reset puts the standard ones back.
void SetSoundFontCandidates(std::vector<std::string> candidates);
void ResetSoundFontCandidates();

}  // namespace platform
