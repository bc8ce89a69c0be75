// FluidSynth playing a SoundFont: the system's library natively, and in the browser the module
// that the page loads beside the program, reached through the same C API (platform/audio/web/).
#include "platform/audio/fluid_synthesiser.h"

#ifndef __EMSCRIPTEN__
#include <omp.h>
#endif

#include <array>
#include <set>
#include <utility>

#include "platform/audio/fluid_settings.h"

namespace platform {
namespace {

void Apply(fluid_settings_t* settings) {
  for (const FluidSetting& setting : kFluidSettings) {
    if (fluid_settings_get_type(settings, setting.name) == FLUID_INT_TYPE) {
      fluid_settings_setint(settings, setting.name, static_cast<int>(setting.value));
    } else {
      fluid_settings_setnum(settings, setting.name, setting.value);
    }
  }
}

// FluidSynth reports missing instruments and the like on standard error; the program says
// nothing about its music.
void SilenceLog() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
}

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

// Every bank and program the tune plays a note with: bank select (controller 0) sets a melodic
// channel's bank, the drum channel keeps the drum bank, and a channel plays program 0 until the
// tune changes it.
std::set<std::pair<int, int>> PlayedPresets(const MidiFile& tune) {
  std::array<int, 16> banks{};
  std::array<int, 16> programs{};
  banks[kDrumChannel] = kDrumBank;
  std::set<std::pair<int, int>> presets;
  for (const MidiEvent& event : tune.events) {
    const auto channel = static_cast<std::size_t>(event.status & 0x0F);
    switch (event.status & 0xF0) {
      case 0xB0:
        if (event.data1 == 0 && channel != kDrumChannel) {
          banks[channel] = event.data2;
        }
        break;
      case 0xC0:
        programs[channel] = event.data1;
        break;
      case 0x90:
        if (event.data2 != 0) {
          presets.emplace(banks[channel], programs[channel]);
        }
        break;
      default:
        break;
    }
  }
  return presets;
}

int LoadSoundFont(fluid_synth_t* synth, const char* soundFont) {
#ifdef __EMSCRIPTEN__
  // The browser's module runs on the page's one thread.
  return fluid_synth_sfload(synth, soundFont, 1);
#else
  // FluidSynth loads the samples in an OpenMP parallel region, which would leave a pool of idle
  // threads behind for the rest of the process; one thread loads about as fast.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const int loaded = fluid_synth_sfload(synth, soundFont, 1);
  omp_set_num_threads(threads);
  return loaded;
#endif
}

}  // namespace

std::unique_ptr<FluidSynthesiser> FluidSynthesiser::Create(const char* soundFont, int sampleRate,
                                                           const MidiFile* tune) {
  SilenceLog();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    return nullptr;
  }
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  Apply(settings);
  // Reading all 140 MB of a whole General MIDI SoundFont would hold up the start by a tenth of a
  // second or more; only the tune's own instruments are read, below, before anything plays. (The
  // tune's own SoundFont is read the same way: read whole, its samples would sound a little
  // otherwise, by rounding.)
  const bool dynamic = tune != nullptr;
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", dynamic ? 1 : 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    return nullptr;
  }
  const int loaded = LoadSoundFont(synth, soundFont);
  if (loaded == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  if (dynamic) {
    // Pinned samples stay loaded, so no program change makes the audio thread read the file for
    // a note. Only what plays is pinned: a preset selected and never played holds no memory.
    // A preset the SoundFont lacks is not pinned; FluidSynth falls back as it always does.
    for (const auto& [bank, program] : PlayedPresets(*tune)) {
      fluid_synth_pin_preset(synth, loaded, bank, program);
    }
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
