// The General MIDI synthesiser: FluidSynth playing a SoundFont.
#pragma once

#include <fluidsynth.h>

#include <memory>

#include "platform/audio/synthesiser.h"
#include "platform/formats/midi_file.h"

namespace platform {

class FluidSynthesiser final : public Synthesiser {
 public:
  // Empty where the SoundFont cannot be loaded. Given the tune, only the instruments it selects
  // are read now (the rest of the SoundFont's samples when first selected); otherwise all are.
  static std::unique_ptr<FluidSynthesiser> Create(const char* soundFont, int sampleRate,
                                                  const MidiFile* tune = nullptr);
  ~FluidSynthesiser() override;
  FluidSynthesiser(const FluidSynthesiser&) = delete;
  FluidSynthesiser& operator=(const FluidSynthesiser&) = delete;

  void Message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
  void SystemExclusive(std::span<const std::uint8_t> data) override;
  void Render(float* samples, int frames) override;

 private:
  FluidSynthesiser(fluid_settings_t* settings, fluid_synth_t* synth)
      : settings_(settings), synth_(synth) {}

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

}  // namespace platform
