#include "platform/audio/fluid_synthesiser.h"

#include <omp.h>

namespace platform {
namespace {

// FluidSynth reports missing instruments and the like on standard error; the program says
// nothing about its music.
void SilenceLog() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
}

}  // namespace

std::unique_ptr<FluidSynthesiser> FluidSynthesiser::Create(const char* soundFont, int sampleRate) {
  SilenceLog();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    return nullptr;
  }
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  // One caller at a time: the sequencer's owner serialises every call.
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  // Pinning the whole SoundFont in memory fails quietly where locking is not allowed, and is not
  // needed for a tune that loads once.
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  // Loud enough to carry, with headroom for a full arrangement of a dozen voices.
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    return nullptr;
  }
  // FluidSynth loads the samples in an OpenMP parallel region, which would leave a pool of idle
  // threads behind for the rest of the process; one thread loads about as fast.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const int loaded = fluid_synth_sfload(synth, soundFont, 1);
  omp_set_num_threads(threads);
  if (loaded == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  return std::unique_ptr<FluidSynthesiser>(new FluidSynthesiser(settings, synth));
}

FluidSynthesiser::~FluidSynthesiser() {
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
  fluid_synth_write_float(synth_, frames, samples, 0, 2, samples, 1, 2);
}

}  // namespace platform
