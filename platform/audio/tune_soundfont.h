// The tune's own SoundFont: a subset of the system's General MIDI SoundFont with only what one tune
// plays, cut at build time by ordinel-soundfont-subset into a folder of three files: tune.sf2,
// tune.mid (a copy of the tune it was cut for) and source (one line: the path of the SoundFont it
// was cut from). The synthesiser then loads and pins a fraction of the samples, and starts sooner;
// the tune sounds the same sample for sample.
#pragma once

#include <string>

namespace platform {

// The folder beside the program where the build puts the tune's own SoundFont.
inline constexpr const char* kTuneSoundFontFolder = "tune-soundfont";

// tune.sf2 in folder where it was cut for the tune at path tune (byte for byte the same file)
// from source, and is no older than source; empty otherwise, so that the source is used.
std::string TuneSoundFont(const std::string& folder, const char* tune, const std::string& source);

// The folder the running program's file is in; empty where it cannot be told.
std::string ProgramFolder();

}  // namespace platform
