#include "platform/audio/tune_soundfont.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/formats/midi_file.h"
#include "platform/formats/whole_file.h"

namespace fs = std::filesystem;

namespace platform {

std::string TuneSoundFont(const std::string& folder, const char* tune, const std::string& source) {
  if (tune == nullptr || folder.empty() || source.empty()) {
    return {};
  }
  const fs::path subset = fs::path(folder) / "tune.sf2";
  std::string cutFrom;
  std::getline(std::ifstream(fs::path(folder) / "source"), cutFrom);
  if (cutFrom != source) {
    return {};
  }
  // A source updated since the cut may sound otherwise.
  std::error_code error;
  const fs::file_time_type cut = fs::last_write_time(subset, error);
  if (error || !fs::is_regular_file(subset, error)) {
    return {};
  }
  const fs::file_time_type updated = fs::last_write_time(source, error);
  if (error || cut < updated) {
    return {};
  }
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
  return fs::path(std::string(path.data(), static_cast<std::size_t>(length)))
      .parent_path()
      .string();
}

}  // namespace platform
