// Minimal readers for the data files, used by the asset tests to check what the files hold.
// Pictures are read through the program's own bitmap loader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace asset_files {

std::vector<std::uint8_t> ReadBytes(const std::string& path);

// The fields of a bitmap file's headers that the program depends on.
struct BmpHeader {
  std::uint32_t fileSize = 0;
  std::uint32_t pixelOffset = 0;
  std::uint32_t infoSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: stored bottom-up
  std::uint16_t planes = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
};

std::optional<BmpHeader> ReadBmpHeader(const std::vector<std::uint8_t>& file);

struct Pixel {
  std::uint8_t r, g, b;
};

// A picture as the effects see it: row 0 on top.
class Picture {
 public:
  Picture(int width, int height) : width_(width), height_(height) {
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const Pixel& at(int x, int y) const { return pixels_[Index(x, y)]; }
  Pixel& at(int x, int y) { return pixels_[Index(x, y)]; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Pixel> pixels_;
};

// A 24-bit bottom-up bitmap file as the program loads it; nothing for any other kind of file.
std::optional<Picture> LoadPicture(const std::string& path);

struct MidiNote {
  double start;  // seconds
  double end;
  int channel;  // 0 to 15; 9 is the drum channel
  int key;
  int velocity;
  int program;  // the channel's program when the note started
};

struct Midi {
  int format = 0;
  int trackCount = 0;
  double duration = 0;          // seconds to the last event of any track
  std::vector<MidiNote> notes;  // by start time
  int unfinishedNotes = 0;      // note-ons that no note-off ended
  // Bar length in seconds at a given time, from the time signature and tempo in force then.
  std::vector<std::pair<double, double>> barSeconds;  // (from time, bar length)
  double BarLengthAt(double seconds) const;
};

// Throws std::runtime_error on a malformed file.
Midi ReadMidi(const std::vector<std::uint8_t>& file);

}  // namespace asset_files
