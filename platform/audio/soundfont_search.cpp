#include "platform/audio/soundfont_search.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/audio/tune_soundfont.h"
#include "platform/formats/data_files.h"

namespace platform {
namespace {

// The system-wide default chosen through Debian's alternatives comes first, then the SoundFonts
// that the General MIDI packages install under their own names.
std::vector<std::string> StandardCandidates() {
  return {
      "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/MuseScore_General.sf3",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
      "/usr/share/soundfonts/FluidR3_GM.sf2",
  };
}

struct State {
  std::mutex mutex;
  std::vector<std::string> candidates = StandardCandidates();
  bool standard = true;  // false while a test has put other candidates in
};

// Never destroyed: the synthesiser made ahead may still be looking for its SoundFont while the
// process exits.
State& GetState() {
  static State& state = *new State;
  return state;
}

}  // namespace

void SetSoundFontCandidates(std::vector<std::string> candidates) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.candidates = std::move(candidates);
  state.standard = false;
}

void ResetSoundFontCandidates() {
  SetSoundFontCandidates(StandardCandidates());
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.standard = true;
}

std::string FindSoundFont(const char* tune) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  std::string found;
  for (const std::string& candidate : state.candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      found = candidate;
      break;
    }
  }
  if (!state.standard || tune == nullptr || found.empty()) {
    return found;
  }
  // The build's beside the program, then the installed package's.
  std::vector<std::filesystem::path> folders;
  if (const std::string folder = ProgramFolder(); !folder.empty()) {
    folders.emplace_back(folder);
  }
  if (const std::optional<std::filesystem::path> installed = InstalledDataFolder()) {
    folders.push_back(*installed);
  }
  for (const std::filesystem::path& folder : folders) {
    std::string own = TuneSoundFont((folder / kTuneSoundFontFolder).string(), tune, found);
    if (!own.empty()) {
      return own;
    }
  }
  return found;
}

}  // namespace platform
