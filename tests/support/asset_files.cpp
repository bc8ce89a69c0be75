/*
 * Turns bitmap and MIDI files into plain values that tests can compare. A bitmap goes through two
 * stages: the raw header decides whether the picture is acceptable, and only then does the
 * program's loader supply its pixels. A MIDI file takes two passes: the first gathers the events
 * of the tracks with their absolute ticks, the second walks them in time order, turning ticks into
 * seconds and pairing note starts with note ends. Unsuitable bitmaps give nullopt, while malformed
 * MIDI data throws.
 */
#include "tests/support/asset_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <stdexcept>

#include "image/bmp_image.h"
#include "platform/formats/byte_order.h"
#include "platform/formats/whole_file.h"

namespace asset_files {
namespace {

// Neither this nor Le32 checks bounds; ReadBmpHeader's size test has to come first.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return platform::LoadLe16(b.data() + at);
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return platform::LoadLe32(b.data() + at);
}

// Reads big-endian and variable-length values from a byte range, refusing to read past it.
class Cursor {
 public:
  Cursor(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end)
      : bytes_(bytes), pos_(begin), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  std::size_t position() const { return pos_; }
  std::uint8_t Byte() {
    if (pos_ >= end_) {
      throw std::runtime_error("MIDI data ends early");
    }
    return bytes_[pos_++];
  }
  std::uint8_t Peek() const {
    if (pos_ >= end_) {
      throw std::runtime_error("MIDI data ends early");
    }
    return bytes_[pos_];
  }
  std::uint32_t Big(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value = (value << 8) | Byte();
    }
    return value;
  }
  // Each byte carries seven bits, high group first, and a clear top bit marks the last one: 0x81
  // 0x48 gives (1 << 7) | 72 = 200.
  std::uint32_t Variable() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) {
        return value;
      }
    }
    throw std::runtime_error("variable-length value longer than four bytes");
  }
  void Skip(std::uint32_t count) {
    // Comparing with what is left, rather than adding count to pos_, cannot wrap around however
    // large count is.
    if (count > end_ - pos_) {
      throw std::runtime_error("MIDI data ends early");
    }
    pos_ += count;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_;
  std::size_t end_;
};

struct RawEvent {
  std::uint32_t tick;
  int track;
  // Index in reading order, unique across tracks, which breaks ties between equal ticks.
  std::size_t order;
  std::uint8_t status;  // 0xFF for meta events
  std::uint8_t data1;
  std::uint8_t data2;
  std::uint32_t tempo;  // for tempo events
  int numerator;        // for time signatures
  int denominatorPower;
};

}  // namespace

// A read that yields no value comes back as an empty vector, which ReadBmpHeader then rejects as
// too short.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  constexpr std::uint64_t kLargestDataFile = std::uint64_t{64} << 20;
  return platform::ReadWholeFile(path.c_str(), kLargestDataFile)
      .value_or(std::vector<std::uint8_t>{});
}

std::optional<BmpHeader> ReadBmpHeader(const std::vector<std::uint8_t>& file) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the reads below stay
  // inside the file.
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
    return std::nullopt;
  }
  BmpHeader h;
  h.fileSize = Le32(file, 2);
  h.pixelOffset = Le32(file, 10);
  h.infoSize = Le32(file, 14);
  h.width = static_cast<std::int32_t>(Le32(file, 18));
  h.height = static_cast<std::int32_t>(Le32(file, 22));
  h.planes = static_cast<std::uint16_t>(Le16(file, 26));
  h.bitsPerPixel = static_cast<std::uint16_t>(Le16(file, 28));
  h.compression = Le32(file, 30);
  return h;
}

std::optional<Picture> LoadPicture(const std::string& path) {
  // Through the program's own loader, so the files are checked as the effects will see them.
  const std::optional<BmpHeader> header = ReadBmpHeader(ReadBytes(path));
  if (!header || header->bitsPerPixel != 24 || header->compression != 0 || header->height <= 0) {
    return std::nullopt;
  }
  CBMPImage image;
  if (!image.Load(path.c_str())) {
    return std::nullopt;
  }
  Picture picture(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* pixel = image.rows[y] + 3 * static_cast<std::size_t>(x);
      // The file format stores 24-bit pixels as blue, green, red, hence the reversed indices.
      picture.at(x, y) = {pixel[2], pixel[1], pixel[0]};
    }
  }
  return picture;
}

double Midi::BarLengthAt(double seconds) const {
  double length = 0;
  // Entries are in time order, so the last match wins, also among several at the same moment. A
  // time before the first entry gives 0.
  for (const auto& [from, bar] : barSeconds) {
    if (from <= seconds) {
      length = bar;
    }
  }
  return length;
}

Midi ReadMidi(const std::vector<std::uint8_t>& file) {
  Cursor header(file, 0, file.size());
  if (header.Big(4) != 0x4D546864 || header.Big(4) != 6) {
    throw std::runtime_error("no MThd header");
  }
  Midi midi;
  midi.format = static_cast<int>(header.Big(2));
  midi.trackCount = static_cast<int>(header.Big(2));
  const std::uint32_t division = header.Big(2);
  // A set top bit means the division counts SMPTE frames instead of ticks per quarter note.
  if (division == 0 || (division & 0x8000) != 0) {
    throw std::runtime_error("only ticks per quarter note are read");
  }

  std::vector<RawEvent> events;
  std::size_t pos = header.position();
  for (int track = 0; track < midi.trackCount; ++track) {
    Cursor chunk(file, pos, file.size());
    const std::uint32_t id = chunk.Big(4);
    const std::uint32_t length = chunk.Big(4);
    // This must precede the track's Cursor, which checks reads only against the end it is given.
    if (id != 0x4D54726B || length > file.size() - chunk.position()) {
      throw std::runtime_error("bad track chunk");
    }
    Cursor c(file, chunk.position(), chunk.position() + length);
    // The next chunk is found from the declared length, so bytes after an end-of-track event are
    // passed over.
    pos = chunk.position() + length;
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    while (!c.AtEnd() && !ended) {
      tick += c.Variable();
      RawEvent e{tick, track, events.size(), 0, 0, 0, 0, 0, 0};
      // Only peeked at, because under running status this byte is already the first data byte and
      // must stay unread. After 90 3C 5A, the bytes 60 3C 00 are a delta of 96 and another 0x90
      // event.
      std::uint8_t status = c.Peek();
      if (status & 0x80) {
        c.Byte();
      } else if (running == 0) {
        throw std::runtime_error("data byte without a status");
      } else {
        status = running;
      }
      e.status = status;
      if (status == 0xFF) {
        const std::uint8_t type = c.Byte();
        const std::uint32_t size = c.Variable();
        if (type == 0x51 && size == 3) {
          e.tempo = c.Big(3);
        } else if (type == 0x58 && size == 4) {
          e.numerator = c.Byte();
          e.denominatorPower = c.Byte();
          c.Skip(2);
        } else {
          c.Skip(size);
        }
        // The second pass tells tempo from time signature by this type.
        e.data1 = type;
        ended = type == 0x2F;
      } else if (status == 0xF0 || status == 0xF7) {
        c.Skip(c.Variable());
      } else {
        running = status;
        e.data1 = c.Byte();
        const int kind = status & 0xF0;
        // Program change and channel pressure carry a single data byte.
        if (kind != 0xC0 && kind != 0xD0) {
          e.data2 = c.Byte();
        }
      }
      events.push_back(e);
    }
    if (!ended) {
      throw std::runtime_error("track without an end");
    }
  }

  // Merges the tracks into one timeline. std::sort is not stable, so order keeps same-tick events
  // as read, with earlier tracks first; a tempo in track 0 thus applies before notes of later
  // tracks at that tick.
  std::sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  double seconds = 0;
  std::uint32_t lastTick = 0;
  double secondsPerTick = 0.5 / division;  // 120 beats a minute until a tempo is set
  int numerator = 4;
  int denominatorPower = 2;
  std::array<int, 16> program{};
  std::map<std::pair<int, int>, std::vector<std::size_t>> sounding;  // (channel, key) -> notes
  auto noteBar = [&] {
    // In 6/8 at 120 quarter notes a minute, quarter is 0.5 and the bar lasts 6 * 0.5 * 4 / 8 = 1.5
    // seconds.
    const double quarter = secondsPerTick * division;
    midi.barSeconds.emplace_back(seconds, numerator * quarter * 4.0 / (1 << denominatorPower));
  };
  noteBar();
  for (const RawEvent& e : events) {
    // The gap before an event is timed at the old tempo, so this has to run before a tempo event
    // changes secondsPerTick.
    seconds += (e.tick - lastTick) * secondsPerTick;
    lastTick = e.tick;
    midi.duration = std::max(midi.duration, seconds);
    if (e.status == 0xFF) {
      if (e.data1 == 0x51) {
        // The tempo is in microseconds per quarter note: 500000 with a division of 96 gives about
        // 0.0052 seconds a tick.
        secondsPerTick = e.tempo / 1e6 / division;
        noteBar();
      } else if (e.data1 == 0x58) {
        numerator = e.numerator;
        denominatorPower = e.denominatorPower;
        noteBar();
      }
      continue;
    }
    const int kind = e.status & 0xF0;
    const int channel = e.status & 0x0F;
    if (kind == 0xC0) {
      program[static_cast<std::size_t>(channel)] = e.data1;
    } else if (kind == 0x90 && e.data2 > 0) {
      // Indices are kept because pointers into notes would dangle when the vector grows.
      sounding[{channel, e.data1}].push_back(midi.notes.size());
      midi.notes.push_back(
          {seconds, -1, channel, e.data1, e.data2, program[static_cast<std::size_t>(channel)]});
    } else if (kind == 0x80 || kind == 0x90) {
      // A note-on with velocity 0 also lands here and counts as a note-off. Where a key was struck
      // repeatedly, the oldest open note ends first; a note-off with nothing open is ignored.
      std::vector<std::size_t>& open = sounding[{channel, e.data1}];
      if (!open.empty()) {
        midi.notes[open.front()].end = seconds;
        open.erase(open.begin());
      }
    }
  }
  // Notes still open here keep the end of -1 they were created with.
  for (const auto& [key, open] : sounding) {
    midi.unfinishedNotes += static_cast<int>(open.size());
  }
  return midi;
}

}  // namespace asset_files
