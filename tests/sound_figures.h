// Figures of a stereo recording as a listener's meters show them: loudness after EBU R 128, true
// peak, what a mono fold-down loses, the channels' correlation and their DC offset.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sound_figures {

struct Stretch {
  double loudness = 0;     // integrated, LUFS; -HUGE_VAL for silence
  double monoLoss = 0;     // dB lost when both channels play (L + R) / 2
  double correlation = 0;  // of left and right, -1 to 1
  double meanLeft = 0;
  double meanRight = 0;
  double truePeak = 0;  // dBFS, the louder channel
};

// Figures of frames [first, first + count) of interleaved stereo samples at a rate.
Stretch Measure(std::span<const float> samples, int sampleRate, std::size_t first,
                std::size_t count);

// The mean power of the mono fold-down in one octave band, in dB against a full-scale sine.
struct Band {
  double centre = 0;  // Hz
  double level = 0;   // dB; -HUGE_VAL where the band is silent
};

// The octave bands from 31.5 Hz to 16 kHz of a whole recording (interleaved stereo).
std::vector<Band> OctaveSpectrum(std::span<const float> samples, int sampleRate);

// Seconds from the start to just after the last sample of either channel at or above a level
// (dBFS); 0 when none is.
double LastAbove(std::span<const float> samples, int sampleRate, double levelDb);

}  // namespace sound_figures
