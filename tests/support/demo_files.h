// A set of the program's data files made in memory, pictures of the tests' own at the sizes the
// effects read, and the faulty forms a user's folder may hold in place of any of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/bmp_fixture.h"
#include "tests/support/midi_builder.h"

namespace demo_files {

using bmp_fixture::Bytes;

// The five pictures, by the names the program opens.
inline const std::vector<std::string>& PictureNames() {
  static const std::vector<std::string> names = {"bump.bmp", "light.bmp", "map.bmp", "games.bmp",
                                                 "contents.bmp"};
  return names;
}

struct Size {
  int width;
  int height;
};

inline Size SizeOf(const std::string& name) {
  static const std::map<std::string, Size> sizes = {{"bump.bmp", {320, 200}},
                                                    {"light.bmp", {256, 256}},
                                                    {"map.bmp", {320, 200}},
                                                    {"games.bmp", {320, 48}},
                                                    {"contents.bmp", {120, 80}}};
  return sizes.at(name);
}

// 0x00RRGGBB of pixel (x, y), counted from the top left, of each picture.
inline std::uint32_t Colour(const std::string& name, int x, int y) {
  const auto grey = [](int v) {
    const auto c = static_cast<std::uint32_t>(v & 0xFF);
    return (c << 16) | (c << 8) | c;
  };
  if (name == "bump.bmp") {
    // A relief of soft bumps.
    return grey(static_cast<int>(128 + 90 * std::sin(x / 11.0) * std::cos(y / 9.0)));
  }
  if (name == "light.bmp") {
    // A spot, brightest at (127, 127).
    const double d = std::hypot(x - 127, y - 127);
    return grey(d >= 127 ? 0 : static_cast<int>(255 - 2 * d));
  }
  if (name == "map.bmp") {
    return (static_cast<std::uint32_t>(x * 255 / 319) << 16) |
           (static_cast<std::uint32_t>(y * 255 / 199) << 8) | 0x60;
  }
  if (name == "games.bmp") {
    // Letters of a sort: red 0 paints, anything else keeps black.
    return ((x / 8 + y / 6) % 3 == 0) ? 0x000000 : 0xFF0000;
  }
  // contents.bmp: a framed picture with a white (transparent) border and holes.
  const bool border = x < 4 || y < 4 || x >= 116 || y >= 76;
  const bool hole = (x / 10 + y / 10) % 4 == 0;
  return border || hole ? 0xFFFFFF : (static_cast<std::uint32_t>(x * 2) << 8) | 0x400000 | 0x20;
}

inline Bytes Picture(const std::string& name, int width, int height) {
  return bmp_fixture::Picture24(width, height, [&](int x, int y) { return Colour(name, x, y); });
}

inline Bytes Good(const std::string& name) {
  const Size size = SizeOf(name);
  return Picture(name, size.width, size.height);
}

// The same picture with 32 bits a pixel.
inline Bytes WrongDepth(const std::string& name) {
  const Size size = SizeOf(name);
  bmp_fixture::BmpFile file;
  file.width = size.width;
  file.height = size.height;
  file.bitsPerPixel = 32;
  for (int y = size.height - 1; y >= 0; --y) {
    for (int x = 0; x < size.width; ++x) {
      platform::AppendLe32(file.pixels, Colour(name, x, y));
    }
  }
  return file.Build();
}

// Cut off halfway through its pixels.
inline Bytes Truncated(const std::string& name) {
  Bytes bytes = Good(name);
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// One white pixel.
inline Bytes OneByOne() {
  return bmp_fixture::Picture24(1, 1, [](int, int) { return 0xFFFFFFu; });
}

// Headers that claim a picture of 32767 × 32767 with 8 bits a pixel, run-length coded, followed by
// runs that reach past the end of a row and a colour table index far past the table.
inline Bytes Hostile() {
  bmp_fixture::BmpFile file;
  file.width = 32767;
  file.height = 32767;
  file.bitsPerPixel = 8;
  file.compression = 1;  // RLE8
  file.coloursUsed = 2;
  file.palette = {0xFFFFFF, 0x000000};
  file.pixels = {255, 200, 255, 200, 0, 2, 255, 255, 255, 7};
  file.imageSize = 0x7FFFFFFF;
  return file.Build();
}

// One pixel short of what the effect reads in each direction; widths that are a multiple of four,
// so the top row has no padding and a read past its end leaves the section.
inline Bytes Narrow(const std::string& name) {
  const Size size = SizeOf(name);
  const int width = (size.width - 1) / 4 * 4;
  return Picture(name, width, size.height - 1);
}

// Full-size pictures of one content, to compare a faulty file's effect with: every pixel mid grey
// (a flat relief), every pixel white (all transparent, no stencil, full light), and black but for a
// white top-left pixel.
inline Bytes Uniform(const std::string& name, std::uint32_t colour) {
  const Size size = SizeOf(name);
  return bmp_fixture::Picture24(size.width, size.height, [&](int, int) { return colour; });
}

inline Bytes WhiteCorner(const std::string& name) {
  const Size size = SizeOf(name);
  return bmp_fixture::Picture24(size.width, size.height,
                                [](int x, int y) { return x == 0 && y == 0 ? 0xFFFFFFu : 0u; });
}

enum class Form {
  Good,
  Missing,
  Truncated,
  OneByOne,
  WrongDepth,
  Hostile,
  Narrow,
  Flat,
  White,
  WhiteCorner,
  Folder,  // a folder under the file's name
  Pipe,    // a named pipe that nobody writes to: opening it for reading would wait for ever
};

inline const char* FormName(Form form) {
  switch (form) {
    case Form::Good:
      return "Good";
    case Form::Missing:
      return "Missing";
    case Form::Truncated:
      return "Truncated";
    case Form::OneByOne:
      return "OneByOne";
    case Form::WrongDepth:
      return "WrongDepth";
    case Form::Hostile:
      return "Hostile";
    case Form::Narrow:
      return "Narrow";
    case Form::Flat:
      return "Flat";
    case Form::White:
      return "White";
    case Form::WhiteCorner:
      return "WhiteCorner";
    case Form::Folder:
      return "Folder";
    case Form::Pipe:
      return "Pipe";
  }
  return "?";
}

// The bytes of a picture in a form; nullopt for a missing file.
inline std::optional<Bytes> InForm(const std::string& name, Form form) {
  switch (form) {
    case Form::Good:
      return Good(name);
    case Form::Missing:
      return std::nullopt;
    case Form::Truncated:
      return Truncated(name);
    case Form::OneByOne:
      return OneByOne();
    case Form::WrongDepth:
      return WrongDepth(name);
    case Form::Hostile:
      return Hostile();
    case Form::Narrow:
      return Narrow(name);
    case Form::Flat:
      return Uniform(name, 0x808080);
    case Form::White:
      return Uniform(name, 0xFFFFFF);
    case Form::WhiteCorner:
      return WhiteCorner(name);
    case Form::Folder:
    case Form::Pipe:
      return std::nullopt;
  }
  return std::nullopt;
}

// The tune: a phrase of notes on a tempo map, repeated for longer than the demonstration lasts, so
// that every way of ending the program cuts it off.
inline Bytes Tune() {
  midi_builder::Track track;
  track.Tempo(0, 500000).Event(0, {0xC0, 0});
  for (int bar = 0; bar < 60; ++bar) {
    for (const std::uint8_t note :
         {std::uint8_t{60}, std::uint8_t{64}, std::uint8_t{67}, std::uint8_t{72}}) {
      track.Event(0, {0x90, note, 90}).Event(96, {0x80, note, 0});
    }
  }
  return midi_builder::File(0, 96, {track.End()});
}

enum class MusicForm { Good, Missing, Truncated, Hostile, Picture, Pipe };

inline const char* MusicFormName(MusicForm form) {
  switch (form) {
    case MusicForm::Good:
      return "Good";
    case MusicForm::Missing:
      return "Missing";
    case MusicForm::Truncated:
      return "Truncated";
    case MusicForm::Hostile:
      return "Hostile";
    case MusicForm::Picture:
      return "Picture";
    case MusicForm::Pipe:
      return "Pipe";
  }
  return "?";
}

// The tune in a form; nullopt for a missing file. Truncated: cut off in the middle of its track,
// which still plays up to the cut. Hostile: a header claiming 65535 tracks and a division of 0,
// then a track chunk whose length runs far past the file. Picture: a bitmap under the tune's name.
inline std::optional<Bytes> MusicInForm(MusicForm form) {
  switch (form) {
    case MusicForm::Good:
      return Tune();
    case MusicForm::Missing:
      return std::nullopt;
    case MusicForm::Truncated: {
      Bytes bytes = Tune();
      bytes.resize(bytes.size() / 2);
      return bytes;
    }
    case MusicForm::Hostile: {
      Bytes bytes = midi_builder::Header(1, 0xFFFF, 0);
      midi_builder::Append(bytes, {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x51});
      return bytes;
    }
    case MusicForm::Picture:
      return Good("map.bmp");
    case MusicForm::Pipe:
      return std::nullopt;
  }
  return std::nullopt;
}

inline void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void MakePipe(const std::string& name) {
  if (mkfifo(name.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make the pipe " + name);
  }
}

inline void WriteMusic(MusicForm form = MusicForm::Good) {
  std::error_code ignored;
  std::filesystem::remove("music.mid", ignored);
  if (form == MusicForm::Pipe) {
    MakePipe("music.mid");
  } else if (const std::optional<Bytes> bytes = MusicInForm(form)) {
    Write("music.mid", *bytes);
  }
}

// Writes the pictures into the current folder, each in its form (Good unless named); a missing
// one is removed.
inline void WritePictures(const std::map<std::string, Form>& forms = {}) {
  for (const std::string& name : PictureNames()) {
    const auto found = forms.find(name);
    const Form form = found == forms.end() ? Form::Good : found->second;
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    if (form == Form::Folder) {
      std::filesystem::create_directory(name);
    } else if (form == Form::Pipe) {
      MakePipe(name);
    } else if (const std::optional<Bytes> bytes = InForm(name, form)) {
      Write(name, *bytes);
    }
  }
}

}  // namespace demo_files
