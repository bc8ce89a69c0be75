// Every setting the synthesiser runs with, in one place so that every build of FluidSynth (the
// system's, and the WebAssembly one the page loads) is given the same. The sample rate is the
// stream's, and whether samples load on demand depends on whether the tune is known; both are set
// beside these.
#pragma once

namespace platform {

struct FluidSetting {
  const char* name;
  double value;  // set as an integer where the setting is one
};

inline constexpr FluidSetting kFluidSettings[] = {
    // One caller at a time: the sequencer's owner serialises every call.
    {"synth.threadsafe-api", 0},
    // Pinning the whole SoundFont in memory fails quietly where locking is not allowed, and is
    // not needed for a tune that loads once.
    {"synth.lock-memory", 0},
    // The tune at about -17 LUFS, its true peak 2.7 dB below full scale.
    {"synth.gain", 0.8},
    // The chorus return comes back out of phase between the channels; at its full level it
    // cancels whole voices (the synth leads, the pads) when left and right are summed.
    {"synth.chorus.level", 0.3},
};

}  // namespace platform
