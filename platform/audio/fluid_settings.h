// Every setting the synthesiser runs with, in one place so that every build of FluidSynth (the
// system's, and the WebAssembly one the page loads) is given the same. The sample rate is the
// stream's and is set beside these.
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
    // Loud enough to carry, with headroom for a full arrangement of a dozen voices.
    {"synth.gain", 0.4},
};

}  // namespace platform
