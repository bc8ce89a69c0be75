/*
 * Decides whether a SoundFont cut for one tune can stand in for the full one, and finds the
 * program's own folder, one place to look for it. The small checks come first: the recorded path
 * and identity, then the subset's presence; only then are both MIDI files read and compared. A
 * failed check gives an empty string.
 */
#include "platform/audio/tune_soundfont.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/formats/midi_file.h"
#include "platform/formats/whole_file.h"

namespace fs = std::filesystem;

namespace platform {

std::string SoundFontIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return {};
  }
  return std::to_string(status.st_size) + " " + std::to_string(status.st_mtime);
}

std::string TuneSoundFont(const std::string& folder, const char* tune, const std::string& source) {
  if (tune == nullptr || folder.empty() || source.empty()) {
    return {};
  }
  const fs::path subset = fs::path(folder) / "tune.sf2";
  // If this cannot be opened, both strings stay empty and the comparison with the non-empty source
  // fails.
  std::ifstream record(fs::path(folder) / "source");
  std::string cutFrom;
  std::string identity;
  std::getline(record, cutFrom);
  std::getline(record, identity);
  // Another SoundFont at that path, or the same one updated since the cut, may sound otherwise.
  if (cutFrom != source || identity.empty() || identity != SoundFontIdentity(source)) {
    return {};
  }
  std::error_code error;
  if (!fs::is_regular_file(subset, error)) {
    return {};
  }
  // Comparing contents lets a copy of the tune under another path match, while an edited tune at
  // the same path does not.
  const std::optional<std::vector<std::uint8_t>> playing = ReadWholeFile(tune, kMaxMidiFileBytes);
  const std::optional<std::vector<std::uint8_t>> cutFor =
      ReadWholeFile((fs::path(folder) / "tune.mid").c_str(), kMaxMidiFileBytes);
  if (!playing || !cutFor || *playing != *cutFor) {
    return {};
  }
  return subset.string();
}

std::string ProgramFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) {
    return {};
  }
  // readlink adds no terminating zero, so the string is built from the returned length.
  return fs::path(std::string(path.data(), static_cast<std::size_t>(length)))
      .parent_path()
      .string();
}

}  // namespace platform
