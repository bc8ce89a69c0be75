/*
 * Plays a MIDI file through a sequencer and a SoundFont synthesiser and collects the output as one
 * run of float samples, or returns nothing if an input cannot be had.
 */
#include "tests/tune_render.h"

#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/formats/midi_file.h"

namespace tune_render {

std::optional<Sound> RenderTune(const std::string& midiPath, int sampleRate,
                                const std::string& soundFontPath) {
  const std::optional<platform::MidiFile> file = platform::ReadMidiFile(midiPath.c_str());
  const std::string soundFont = soundFontPath.empty() ? platform::FindSoundFont() : soundFontPath;
  // An empty name here means that neither the caller nor the search supplied a SoundFont.
  if (!file || soundFont.empty()) {
    return std::nullopt;
  }
  auto synthesiser = platform::FluidSynthesiser::Create(soundFont.c_str(), sampleRate);
  if (!synthesiser) {
    return std::nullopt;
  }
  platform::Sequencer sequencer(*file, *synthesiser, sampleRate);
  sequencer.Play();
  Sound sound;
  sound.sampleRate = sampleRate;
  sound.fileLength = file->length;
  constexpr int kBlock = 512;
  std::vector<float> block(2 * kBlock);
  while (sequencer.Playing()) {
    sequencer.Render(block.data(), kBlock);
    // Blocks are appended whole, so the sound holds a multiple of 1024 floats.
    sound.samples.insert(sound.samples.end(), block.begin(), block.end());
  }
  return sound;
}

}  // namespace tune_render
