// The tune rendered offline through the program's own sequencer and synthesiser, exactly as the
// demo plays it: from the first event to the end of the release after the last one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tune_render {

struct Sound {
  int sampleRate = 0;
  std::vector<float> samples;  // interleaved left, right
  double fileLength = 0;       // the tune's own length in seconds, to its last event

  std::size_t Frames() const { return samples.size() / 2; }
};

// Empty where the file does not read or no SoundFont is installed; from the installed General
// MIDI SoundFont unless another is named.
std::optional<Sound> RenderTune(const std::string& midiPath, int sampleRate = 44100,
                                const std::string& soundFontPath = {});

}  // namespace tune_render
