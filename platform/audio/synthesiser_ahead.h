// A synthesiser made ahead of the sequencer's open, on a thread of its own: the program's start
// brings its window up while the SoundFont loads, and the open then takes what was made where it
// was made for the same tune, SoundFont and sample rate, or makes its own as before.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/fluid_synthesiser.h"
#include "platform/formats/midi_file.h"

namespace platform {

class SynthesiserAhead {
 public:
  SynthesiserAhead() = default;
  ~SynthesiserAhead();
  SynthesiserAhead(const SynthesiserAhead&) = delete;
  SynthesiserAhead& operator=(const SynthesiserAhead&) = delete;

  // Starts making the synthesiser that opening the tune at path would make at that sample rate:
  // the tune read, its SoundFont found (FindSoundFont) and loaded with the tune's instruments.
  // What an earlier start made is dropped first.
  void Start(std::filesystem::path tune, int sampleRate);
  // Waits until the making has ended, if it is under way.
  void Finish();
  // After Finish: the synthesiser, where it was made for this very tune (read the same), from
  // this SoundFont and at this rate; empty otherwise. Whatever was made is given away or dropped.
  std::unique_ptr<FluidSynthesiser> Take(const std::filesystem::path& tune, const MidiFile& file,
                                         const std::string& soundFont, int sampleRate);
  // Finishes and frees whatever was made.
  void Drop();

 private:
  void Make();

  std::thread thread_;
  // Written by the thread, read only once it has been joined.
  std::filesystem::path tune_;
  int sampleRate_ = 0;
  std::optional<MidiFile> file_;
  std::string soundFont_;
  std::unique_ptr<FluidSynthesiser> synthesiser_;
};

}  // namespace platform
