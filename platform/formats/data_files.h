// The demo's data files: which folder the program's relative names are opened in, and why a file
// that is there cannot be used. The program opens its pictures and its tune by relative name; a
// user may start it from anywhere (a terminal in another folder, a launcher, a menu entry), so
// the names are looked for in the current folder, then beside the executable, then in the
// installed data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class DataKind { kPicture, kTune };

struct DataFile {
  const char* name;
  DataKind kind;
  // The least a picture must hold for its effect to draw from it.
  int minWidth;
  int minHeight;
};

inline constexpr DataFile kDataFiles[] = {
    {"bump.bmp", DataKind::kPicture, 320, 200}, {"light.bmp", DataKind::kPicture, 256, 256},
    {"map.bmp", DataKind::kPicture, 320, 200},  {"games.bmp", DataKind::kPicture, 320, 1},
    {"contents.bmp", DataKind::kPicture, 1, 1}, {"music.mid", DataKind::kTune, 0, 0},
};

// The folders looked in, in order: the current folder, the executable's folder and, in a build
// that has one, the installed data folder; each once, and those that cannot be told left out.
std::vector<std::filesystem::path> DataFolders();

// The installed data folder, in a build that has one.
std::optional<std::filesystem::path> InstalledDataFolder();

// The first of those that holds any of the data files, whole or not; nothing when none does.
std::optional<std::filesystem::path> DataFolder();

// Where a name the program opens is looked for: a relative name in the data folder, an absolute
// one, or any name when there is no data folder, as given.
std::filesystem::path DataPath(const char* name);

// Why the file at path cannot be read as that kind of file at all ("is empty", "is a folder",
// "is truncated"...); empty when it can.
std::string ReadProblem(const std::filesystem::path& path, DataKind kind);

// The one line that says which data files are missing or cannot be used and why, and which can be
// used only in part (a tune damaged part-way), and where they were looked for, without its line
// end; empty when every one is there and whole.
std::string DataFilesReport(const char* program);

}  // namespace platform
