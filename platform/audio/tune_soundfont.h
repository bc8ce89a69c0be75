// The tune's own SoundFont: a subset of the system's General MIDI SoundFont with only what one tune
// plays, cut at build time by ordinel-soundfont-subset into a folder of three files: tune.sf2,
// tune.mid (a copy of the tune it was cut for) and source (two lines: the path of the SoundFont it
// was cut from, then that file's SoundFontIdentity). The synthesiser then loads and pins a
// fraction of the samples, and starts sooner; the tune sounds the same sample for sample. The build
// puts the folder beside the program, the package in the installed data folder.
#pragma once

#include <string>

namespace platform {

// The folder, beside the program or in the installed data folder, that holds the tune's own
// SoundFont.
inline constexpr const char* kTuneSoundFontFolder = "tune-soundfont";

// The size in bytes and the modification time in seconds of the file at path (through links),
// "SIZE SECONDS"; empty where it is not a regular file. A package's files keep the time they were
// packed with, so the same SoundFont package gives the same on every machine.
std::string SoundFontIdentity(const std::string& path);

// tune.sf2 in folder where it was cut for the tune at path tune (byte for byte the same file)
// from source as it is now (the same path and identity); empty otherwise, so that the source is
// used.
std::string TuneSoundFont(const std::string& folder, const char* tune, const std::string& source);

// The folder the running program's file is in; empty where it cannot be told.
std::string ProgramFolder();

}  // namespace platform
