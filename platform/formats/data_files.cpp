/*
 * Chooses the folder that holds the program's data files and words a report on what is wrong with
 * them. DataFolders lists the candidates in order of preference, DataFolder takes the first that
 * holds a known file name, and DataPath and DataFilesReport build on that choice. For the report,
 * each file goes through UseProblem, which reads and checks it by way of ReadKeeping. Problems
 * travel as text ready to follow a file name, and an empty string means there is none. No result
 * is cached, so a later call looks at the file system again.
 */
#include "platform/formats/data_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/formats/bmp_header.h"
#include "platform/formats/byte_order.h"
#include "platform/formats/midi_file.h"
#include "platform/formats/whole_file.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> ExecutableFolder() {
#ifdef _WIN32
  // The wide name, so that a folder outside the ANSI code page is found as it is.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      return std::nullopt;
    }
    // A name that does not fit is cut and the buffer size returned, so only a smaller length
    // proves the name whole. With 260 returned for 260 characters, the buffer doubles to 520 and
    // the call is repeated.
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
#else
  std::error_code error;
  // The link names the running executable; where it cannot be read, this candidate is left out.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  return executable.parent_path();
#endif
}

// A path as the report shows it: UTF-8 on Windows, where the narrow form is the ANSI code page
// and cannot hold every folder name; the file system's own bytes elsewhere.
std::string Shown(const fs::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Comparing on disk matches two spellings of one folder, such as a path through a link. It fails
  // when a folder does not exist, and then only identical paths count as the same.
  return fs::equivalent(a, b, error) || a == b;
}

bool HoldsAnyDataFile(const fs::path& folder) {
  for (const DataFile& file : kDataFiles) {
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link still selects this folder
    // and is later reported as a link to nothing. A lookup that fails for a reason other than
    // absence counts as present too.
    if (fs::symlink_status(folder / file.name, error).type() != fs::file_type::not_found) {
      return true;
    }
  }
  return false;
}

std::string NotARegularFile(fs::file_type type) {
  const std::string name = FileTypeName(type);
  return name.empty() ? "is not a regular file" : "is " + name;
}

std::string PictureProblem(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    return "is not a BMP picture";
  }
  if (ReadBmpHeader(bytes)) {
    return {};
  }
  // A file cut short still names its whole length in its header.
  if (bytes.size() >= 6 && LoadLe32(&bytes[2]) > bytes.size()) {
    return "is truncated (" + std::to_string(bytes.size()) + " of " +
           std::to_string(LoadLe32(&bytes[2])) + " bytes)";
  }
  return "is damaged";
}

// A tune that is cut short or broken part-way still plays what came before the damage; note says
// so, since whoever hears parts of it missing would not know why.
std::string TuneProblem(const std::vector<std::uint8_t>& bytes, std::string* note) {
  if (const std::optional<MidiFile> tune = ReadMidi(bytes)) {
    if (tune->damaged && note != nullptr) {
      *note = "is damaged part-way (the tune plays what comes before the damage)";
    }
    return {};
  }
  const auto starts = [&bytes](const char* tag) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), tag, 4) == 0;
  };
  return starts("MThd") || starts("RIFF") ? "is damaged" : "is not a MIDI file";
}

// ReadProblem, keeping what it read in contents where it could read the file, and saying in note
// what is wrong with a file that can still be used.
std::string ReadKeeping(const fs::path& path, DataKind kind, std::vector<std::uint8_t>& contents,
                        std::string* note = nullptr) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    // The status above follows links, so a dangling one also arrives here as not found; asking
    // about the link itself tells the two apart.
    return fs::is_symlink(path, error) ? "is a link to nothing" : "not found";
  }
  if (status.type() != fs::file_type::regular) {
    return NotARegularFile(status.type());
  }
  const std::uint64_t limit = kind == DataKind::kPicture ? static_cast<std::uint64_t>(kMaxFileBytes)
                                                         : std::uint64_t{kMaxMidiFileBytes};
  WholeFileFailure failure{};
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  auto bytes = ReadWholeFile(path, limit, &failure);
  if (!bytes) {
    switch (failure) {
      case WholeFileFailure::kTooLarge:
        return "is too large";
      case WholeFileFailure::kUnreadable:
        return errno != 0 ? std::string("cannot be read (") + std::strerror(errno) + ")"
                          : "cannot be read";
      case WholeFileFailure::kNotRegularFile:
        return "is not a regular file";
    }
  }
  // Tested ahead of the format checks, which would describe an empty file as the wrong kind.
  if (bytes->empty()) {
    return "is empty";
  }
  std::string problem =
      kind == DataKind::kPicture ? PictureProblem(*bytes) : TuneProblem(*bytes, note);
  // Moved only after the check has used the bytes. Contents are handed over even with a problem,
  // while the earlier returns leave the caller's vector untouched.
  contents = std::move(*bytes);
  return problem;
}

// ReadProblem, and for a picture that reads, whether the program can draw from it: 24 bits a
// pixel and at least the size its effect needs.
std::string UseProblem(const fs::path& path, const DataFile& file, std::string& note) {
  std::vector<std::uint8_t> bytes;
  std::string problem = ReadKeeping(path, file.kind, bytes, &note);
  if (!problem.empty() || file.kind != DataKind::kPicture) {
    return problem;
  }
  const std::optional<BmpHeader> header = ReadBmpHeader(bytes);
  if (!header) {
    return "cannot be read";
  }
  if (header->bitsPerPixel != 24) {
    return "has " + std::to_string(header->bitsPerPixel) + " bits a pixel, not 24";
  }
  if (header->width < file.minWidth || header->height < file.minHeight) {
    return "is " + std::to_string(header->width) + " x " + std::to_string(header->height) +
           ", smaller than " + std::to_string(file.minWidth) + " x " +
           std::to_string(file.minHeight);
  }
  return {};
}

// Puts last before the final item and commas between the others: a, b, c with " or " gives "a, b
// or c". One item stands alone, and an empty list gives empty text.
std::string Listed(const std::vector<std::string>& items, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      text += i + 1 == items.size() ? last : ", ";
    }
    text += items[i];
  }
  return text;
}

}  // namespace

std::vector<fs::path> DataFolders() {
  std::vector<fs::path> folders;
  const auto add = [&folders](const fs::path& folder) {
    // A folder reached twice, as when the program is started from its own folder, keeps its first
    // place and is named once in the report.
    for (const fs::path& known : folders) {
      if (SameFolder(known, folder)) {
        return;
      }
    }
    folders.push_back(folder);
  };
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (!error) {
    add(current);
  }
  if (const std::optional<fs::path> executable = ExecutableFolder()) {
    add(*executable);
  }
  if (const std::optional<fs::path> installed = InstalledDataFolder()) {
    add(*installed);
  }
  return folders;
}

std::optional<fs::path> InstalledDataFolder() {
#ifdef ORDINEL_DATA_DIR
  return fs::path(ORDINEL_DATA_DIR);
#else
  return std::nullopt;
#endif
}

std::optional<fs::path> DataFolder() {
  for (const fs::path& folder : DataFolders()) {
    // One file is enough to settle on a folder; files are not gathered from several, so the rest
    // are reported missing even if a later folder has them.
    if (HoldsAnyDataFile(folder)) {
      return folder;
    }
  }
  return std::nullopt;
}

fs::path DataPath(const char* name) {
  if (name == nullptr) {
    return {};
  }
  fs::path path(name);
  if (path.is_absolute()) {
    return path;
  }
  const std::optional<fs::path> folder = DataFolder();
  // With no data folder the relative path is returned as it is, and so resolves against the
  // current folder.
  return folder ? *folder / path : path;
}

std::string ReadProblem(const fs::path& path, DataKind kind) {
  std::vector<std::uint8_t> bytes;
  // No note is passed, so a tune damaged part-way but still playable gives an empty result here.
  return ReadKeeping(path, kind, bytes);
}

std::string DataFilesReport(const char* program) {
  const std::optional<fs::path> folder = DataFolder();
  if (!folder) {
    std::vector<std::string> folders;
    for (const fs::path& looked : DataFolders()) {
      folders.push_back(Shown(looked));
    }
    std::vector<std::string> names;
    for (const DataFile& file : kDataFiles) {
      names.emplace_back(file.name);
    }
    return std::string(program) + ": not found in " +
           (folders.empty() ? std::string("the current folder") : Listed(folders, " or ")) + ": " +
           Listed(names, ", ") + " (the demo runs without them)";
  }
  std::vector<std::string> problems;
  std::vector<std::string> notes;
  for (const DataFile& file : kDataFiles) {
    std::string note;
    // A file yields a problem or a note, not both: the note is set only for a tune that can still
    // be played.
    const std::string problem = UseProblem(*folder / file.name, file, note);
    if (!problem.empty()) {
      problems.push_back(std::string(file.name) + " " + problem);
    }
    if (!note.empty()) {
      notes.push_back(std::string(file.name) + " " + note);
    }
  }
  if (problems.empty() && notes.empty()) {
    return {};
  }
  std::string report = std::string(program) + ": in " + Shown(*folder) + ": ";
  if (!problems.empty()) {
    report += Listed(problems, ", ") + (problems.size() == 1 ? " (the demo runs without it)"
                                                             : " (the demo runs without them)");
  }
  if (!notes.empty()) {
    // Notes follow the remark about running without files, because the files they describe are
    // still used.
    report += (problems.empty() ? "" : "; ") + Listed(notes, "; ");
  }
  return report;
}

}  // namespace platform
