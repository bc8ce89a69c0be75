/*
 * Writes one frame as three files, a PPM of its colours and a PGM and a PNG of its palette
 * indices, so that either all three appear under their final names or the call fails.
 * WriteFrameFiles first writes each under a hidden name and renames them only when all are
 * complete. RemoveUnfinishedFrames clears hidden files left in a folder, recognising them by the
 * same stems and extensions that built their names.
 */
#include "tools/frame_files.h"

#include <png.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tools {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The names of a frame's files, and the hidden names they are written under.
constexpr std::array<std::string_view, 3> kStems = {"frame-", "screen-", "screen-"};
// Entries pair up by position with kStems and with kWriters in WriteFrameFiles, so the three
// arrays must keep the same order.
constexpr std::array<std::string_view, 3> kExtensions = {".ppm", ".pgm", ".png"};

// File 0 with k = 7 gives "frame-0007.ppm".
std::string Name(std::size_t file, std::uint32_t k) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", k);
  return std::string(kStems[file]) + digits + std::string(kExtensions[file]);
}

// IsUnfinished matches this same dot and ".part", so a change here needs one there.
std::string Unfinished(const std::string& name) {
  return "." + name + ".part";
}

bool WriteNetpbm(const fs::path& path, const char* magic, int width, int height,
                 const std::vector<std::uint8_t>& body) {
  const std::string header =
      std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                       std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // since buffered bytes may reach the disk only now and a full disk may show only here.
  return std::fclose(file.release()) == 0 && written;
}

bool WriteFramePpm(const fs::path& path, const FrameImages& frame) {
  const std::size_t pixels = static_cast<std::size_t>(frame.frameWidth) * frame.frameHeight;
  std::vector<std::uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Source pixels are four bytes in the order blue, green, red, unused; PPM wants red, green,
    // blue, so the order is turned round and the fourth byte dropped.
    rgb[3 * i] = frame.bgrx[4 * i + 2];
    rgb[3 * i + 1] = frame.bgrx[4 * i + 1];
    rgb[3 * i + 2] = frame.bgrx[4 * i];
  }
  return WriteNetpbm(path, "P6", frame.frameWidth, frame.frameHeight, rgb);
}

// The grey values in this file are the palette indices themselves, not the brightness of the
// colours.
bool WriteIndexPgm(const fs::path& path, const FrameImages& frame) {
  return WriteNetpbm(path, "P5", frame.width, frame.height,
                     std::vector<std::uint8_t>(frame.indices.begin(), frame.indices.end()));
}

// The surface as an 8-bit colour-mapped PNG: the indices as they are and the palette as its
// colour map, which decodes to the same RGB as the palette's colours pixel by pixel, for a third
// of the bytes to compress.
bool WriteIndexPng(const fs::path& path, const FrameImages& frame) {
  // Holds at most 256 colours of three bytes, so the palette must not be larger. A colour of
  // 0x102030 becomes the bytes 0x10, 0x20, 0x30.
  std::array<std::uint8_t, 3 * 256> colourMap;
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    const std::uint32_t colour = frame.palette[i];
    colourMap[3 * i] = static_cast<std::uint8_t>(colour >> 16);
    colourMap[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    colourMap[3 * i + 2] = static_cast<std::uint8_t>(colour);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(frame.palette.size());
  // The row stride equals the width, so the indices must lie row after row without padding.
  const int written = png_image_write_to_file(&image, path.c_str(), 0, frame.indices.data(),
                                              frame.width, colourMap.data());
  png_image_free(&image);
  return written != 0;
}

// Whether name is one of the hidden names WriteFrameFiles writes under.
bool IsUnfinished(const std::string& name) {
  for (std::size_t file = 0; file < kStems.size(); ++file) {
    const std::string head = "." + std::string(kStems[file]);
    const std::string tail = std::string(kExtensions[file]) + ".part";
    // The exact length leaves room for just four digits between head and tail:
    // ".frame-0007.ppm.part" is 7 + 4 + 9 = 20 characters.
    if (name.size() == head.size() + 4 + tail.size() && name.starts_with(head) &&
        name.ends_with(tail)) {
      const std::string_view digits = std::string_view(name).substr(head.size(), 4);
      bool numbered = true;
      for (const char c : digits) {
        // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
        numbered = numbered && std::isdigit(static_cast<unsigned char>(c)) != 0;
      }
      if (numbered) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool WriteFrameFiles(const fs::path& folder, std::uint32_t k, const FrameImages& frame) {
  using Writer = bool (*)(const fs::path&, const FrameImages&);
  constexpr std::array<Writer, 3> kWriters = {WriteFramePpm, WriteIndexPgm, WriteIndexPng};
  std::array<fs::path, 3> finished;
  std::array<fs::path, 3> unfinished;
  for (std::size_t file = 0; file < kWriters.size(); ++file) {
    finished[file] = folder / Name(file, k);
    // The hidden file lies in the same folder as the final one, so the rename replaces a name
    // rather than copying data.
    unfinished[file] = folder / Unfinished(Name(file, k));
  }
  std::error_code error;
  int cause = 0;
  std::size_t written = 0;
  // Stops at the first writer that fails, so that no later one overwrites the errno read below.
  while (written < kWriters.size() && kWriters[written](unfinished[written], frame)) {
    ++written;
  }
  std::size_t named = 0;
  if (written == kWriters.size()) {
    while (named < kWriters.size()) {
      fs::rename(unfinished[named], finished[named], error);
      if (error) {
        break;
      }
      ++named;
    }
    if (named == kWriters.size()) {
      return true;
    }
    // Saved now, because the removals below reuse the same error variable.
    cause = error.value();
  } else {
    cause = errno;
  }
  for (std::size_t file = 0; file < kWriters.size(); ++file) {
    // Files already renamed are removed by their final names, the others by their hidden ones. If
    // the second rename fails, named is 1: the finished PPM goes, and so do the hidden PGM and
    // PNG. After a failed write named is 0, and removing a hidden file that was never made is no
    // error.
    fs::remove(file < named ? finished[file] : unfinished[file], error);
  }
  errno = cause;  // the caller's message names why the frame was not written, not the clean-up
  return false;
}

void RemoveUnfinishedFrames(const fs::path& folder) {
  std::error_code error;
  // The error-code overloads keep this from throwing on file system errors: a folder that cannot
  // be opened gives no entries, and a later error ends the loop quietly.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (IsUnfinished(name) && entry->is_regular_file(error)) {
      fs::remove(entry->path(), error);
    }
  }
}

}  // namespace tools
