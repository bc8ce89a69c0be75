// FluidSynth in the browser: the same settings as the native synthesiser, on the synthesiser
// module that the page loads beside the program.
#include "platform/audio/fluid_synthesiser.h"

#include "platform/audio/fluid_settings.h"

namespace platform {
namespace {

// Asks FluidSynth for the registered type of each name, because integer and number settings have
// separate setters and the wrong one is refused. An integer setting drops any fraction in the
// cast.
void Apply(fluid_settings_t* settings) {
  for (const FluidSetting& setting : kFluidSettings) {
    if (fluid_settings_get_type(settings, setting.name) == FLUID_INT_TYPE) {
      fluid_settings_setint(settings, setting.name, static_cast<int>(setting.value));
    } else {
      fluid_settings_setnum(settings, setting.name, setting.value);
    }
  }
}

}  // namespace

// Every failure exit frees what has been built so far; on success the returned object takes over
// both handles.
std::unique_ptr<FluidSynthesiser> FluidSynthesiser::Create(const char* soundFont, int sampleRate) {
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    return nullptr;
  }
  // Rate and table must be in place before new_fluid_synth, which configures itself from these
  // settings.
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  Apply(settings);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    return nullptr;
  }
  // The final 1 resets the channels' presets, so they pick up instruments from the font just
  // loaded.
  if (fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  return std::unique_ptr<FluidSynthesiser>(new FluidSynthesiser(settings, synth));
}

FluidSynthesiser::~FluidSynthesiser() {
  // The synthesiser refers to its settings, so it has to go first.
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

void FluidSynthesiser::Message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth_, channel, data1);
      break;
    case 0x90:
      // MIDI treats a note-on with velocity 0 as a note-off.
      if (data2 == 0) {
        fluid_synth_noteoff(synth_, channel, data1);
      } else {
        fluid_synth_noteon(synth_, channel, data1, data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth_, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, channel, data1);
      break;
    case 0xE0:
      // Joins two 7-bit halves, low one first: 0x00 and 0x40 give 8192, the centre of the 0 to
      // 16383 range.
      fluid_synth_pitch_bend(synth_, channel, data1 | data2 << 7);
      break;
    default:
      break;
  }
}

void FluidSynthesiser::SystemExclusive(std::span<const std::uint8_t> data) {
  if (data.empty()) {
    return;
  }
  fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data.data()),
                    static_cast<int>(data.size()), nullptr, nullptr, nullptr, 0);
}

void FluidSynthesiser::Render(float* samples, int frames) {
  // Both channels share one buffer: left starts at 0, right at 1, each stepping by 2, so samples
  // must hold 2 * frames floats.
  fluid_synth_write_float(synth_, frames, samples, 0, 2, samples, 1, 2);
}

}  // namespace platform
