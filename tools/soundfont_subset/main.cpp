// ordinel-soundfont-subset [--sf3] SOURCE.sf2 MUSIC.mid OUT: writes a SoundFont with only the parts
// of SOURCE that the tune plays, so that the tune sounds the same from it; with --sf3, a SoundFont
// 3 whose samples are compressed to Ogg Vorbis. OUT is written under a temporary name and renamed
// when complete; only a regular file is replaced (a link is written through). SOURCE is mapped
// rather than read, so that only the parts looked at are loaded.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/formats/midi_file.h"
#include "platform/formats/whole_file.h"
#include "tools/output_file.h"
#include "tools/soundfont_subset/mapped_file.h"
#include "tools/soundfont_subset/soundfont.h"
#include "tools/soundfont_subset/soundfont_writer.h"
#include "tools/soundfont_subset/subset_choice.h"
#include "tools/soundfont_subset/tune_usage.h"

namespace {

constexpr int kFailure = 2;
// Past what a RIFF file can address.
constexpr std::uintmax_t kMaxSoundFontBytes = 0xFFFFFFFFu + std::uintmax_t{8};

int Fail(const std::string& message) {
  std::cerr << "ordinel-soundfont-subset: " << message << "\n";
  return kFailure;
}

std::optional<sf2::MappedFile> ReadFile(const std::string& path, std::string& error) {
  platform::WholeFileFailure why{};
  std::optional<sf2::MappedFile> contents =
      sf2::MappedFile::Open(path.c_str(), kMaxSoundFontBytes, why);
  if (!contents) {
    switch (why) {
      case platform::WholeFileFailure::kNotRegularFile:
        error = "not a readable file";
        break;
      case platform::WholeFileFailure::kTooLarge:
        error = "too large for a SoundFont";
        break;
      case platform::WholeFileFailure::kUnreadable:
        error = "cannot be read";
        break;
    }
  }
  return contents;
}

// The file being written, removed by the handler when the tool is interrupted before the rename.
char pendingFile[4096];
volatile std::sig_atomic_t pending = 0;

extern "C" void OnSignal(int signal) {
  if (pending != 0) {
    unlink(pendingFile);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveWhenInterrupted(const std::string& path) {
  if (path.size() >= sizeof pendingFile) {
    return;
  }
  std::memcpy(pendingFile, path.c_str(), path.size() + 1);
  pending = 1;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, OnSignal);
  }
}

bool WriteFile(const std::string& output, const std::vector<std::uint8_t>& bytes,
               std::string& error) {
  const std::optional<std::filesystem::path> target = tools::OutputFile(output, error);
  if (!target) {
    return false;
  }
  const std::string path = target->string();
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  RemoveWhenInterrupted(temporary);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      error = "cannot be written";
      return false;
    }
  }
  const bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
  pending = 0;
  if (!renamed) {
    std::remove(temporary.c_str());
    error = "cannot be written";
  }
  return renamed;
}

int Subset(int argc, char** argv) {
  sf2::SampleCoding coding;
  if (argc > 1 && std::strcmp(argv[1], "--sf3") == 0) {
    coding.vorbis = true;
    --argc;
    ++argv;
  }
  if (argc != 4) {
    return Fail("usage: ordinel-soundfont-subset [--sf3] SOURCE.sf2 MUSIC.mid OUT");
  }
  const std::string source = argv[1];
  const std::string music = argv[2];
  const std::string output = argv[3];

  const std::optional<platform::MidiFile> tune = platform::ReadMidiFile(music.c_str());
  if (!tune) {
    return Fail(music + ": not a readable MIDI file");
  }
  if (tune->damaged) {
    return Fail(music + ": the MIDI file is damaged");
  }

  std::string error;
  const std::optional<sf2::MappedFile> file = ReadFile(source, error);
  if (!file) {
    return Fail(source + ": " + error);
  }
  const std::optional<sf2::SoundFont> font = sf2::ReadSoundFont(file->Bytes(), error);
  if (!font) {
    return Fail(source + ": " + error);
  }
  const sf2::SubsetChoice choice = sf2::ChooseSubset(*font, sf2::UsageOf(*tune));
  const std::optional<std::vector<std::uint8_t>> subset =
      sf2::WriteSubset(*font, choice, error, coding);
  if (!subset) {
    return Fail(source + ": " + error);
  }
  if (!WriteFile(output, *subset, error)) {
    return Fail(output + ": " + error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Subset(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
}
