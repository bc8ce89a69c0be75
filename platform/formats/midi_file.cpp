#include "platform/formats/midi_file.h"

#include <algorithm>
#include <cstring>

#include "platform/formats/byte_order.h"
#include "platform/formats/whole_file.h"

namespace platform {
namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 per minute

struct TrackEvent {
  std::uint64_t tick;
  MidiEvent event;
};

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t microsecondsPerQuarter;
};

struct Reading {
  std::vector<TrackEvent> events;
  std::vector<TempoChange> tempos;
  std::vector<std::uint8_t> sysex;
  std::uint64_t lastTick = 0;
  bool damaged = false;
};

bool HasId(std::span<const std::uint8_t> data, std::size_t at, const char* id) {
  return data.size() >= 4 && at <= data.size() - 4 && std::memcmp(data.data() + at, id, 4) == 0;
}

// One track chunk's bytes, read from the front; every read is checked against the chunk's end.
class TrackReader {
 public:
  explicit TrackReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ >= bytes_.size(); }
  std::size_t Left() const { return bytes_.size() - position_; }
  std::uint8_t Peek() const { return bytes_[position_]; }
  std::uint8_t Take() { return bytes_[position_++]; }
  const std::uint8_t* Here() const { return bytes_.data() + position_; }
  void Skip(std::size_t count) { position_ += count; }

  // A variable-length quantity: at most four bytes, seven bits each. Empty when it runs past the
  // chunk or goes on for a fifth byte.
  std::optional<std::uint32_t> Quantity() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      if (AtEnd()) {
        return std::nullopt;
      }
      const std::uint8_t byte = Take();
      value = value << 7 | (byte & 0x7Fu);
      if ((byte & 0x80) == 0) {
        return value;
      }
    }
    return std::nullopt;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

int DataBytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Reads one track into the reading. A track that breaks off keeps what came before the break.
void ReadTrack(std::span<const std::uint8_t> bytes, Reading& reading) {
  TrackReader track(bytes);
  std::uint64_t tick = 0;
  std::uint64_t lastTick = 0;  // the time of the last event read whole
  std::uint8_t runningStatus = 0;
  bool ended = false;
  while (!track.AtEnd()) {
    const auto delta = track.Quantity();
    if (!delta || track.AtEnd()) {
      break;
    }
    tick += *delta;
    std::uint8_t status = runningStatus;
    if (track.Peek() & 0x80) {
      status = track.Take();
    } else if (runningStatus == 0) {
      break;  // a data byte with no status to run on
    }

    if (status < 0xF0) {
      const int count = DataBytes(status);
      if (track.Left() < static_cast<std::size_t>(count)) {
        break;
      }
      const std::uint8_t first = track.Take();
      const std::uint8_t second = count == 2 ? track.Take() : 0;
      if ((first | second) & 0x80) {
        break;
      }
      runningStatus = status;
      MidiEvent event;
      event.status = status;
      event.data1 = first;
      event.data2 = second;
      reading.events.push_back(TrackEvent{tick, event});
    } else if (status == 0xFF) {
      // Meta events and system exclusive cancel running status.
      runningStatus = 0;
      if (track.AtEnd()) {
        break;
      }
      const std::uint8_t type = track.Take();
      const auto length = track.Quantity();
      if (!length || *length > track.Left()) {
        break;
      }
      if (type == 0x2F) {
        lastTick = tick;
        ended = true;
        break;
      }
      if (type == 0x51 && *length >= 3) {
        const std::uint32_t tempo = LoadBe24(track.Here());
        if (tempo != 0) {
          reading.tempos.push_back(TempoChange{tick, tempo});
        }
      }
      track.Skip(*length);
    } else if (status == 0xF0 || status == 0xF7) {
      runningStatus = 0;
      const auto length = track.Quantity();
      if (!length || *length > track.Left()) {
        break;
      }
      // 0xF7 packets (continuations and escaped bytes) are not sent: the synthesiser only takes
      // whole messages.
      if (status == 0xF0) {
        std::uint32_t size = *length;
        if (size > 0 && track.Here()[size - 1] == 0xF7) {
          --size;
        }
        MidiEvent event;
        event.status = 0xF0;
        event.sysexOffset = static_cast<std::uint32_t>(reading.sysex.size());
        event.sysexLength = size;
        reading.sysex.insert(reading.sysex.end(), track.Here(), track.Here() + size);
        reading.events.push_back(TrackEvent{tick, event});
      }
      track.Skip(*length);
    } else {
      // System common and real-time bytes have no place in a file; they are passed over with
      // whatever data bytes their message would carry.
      const int count = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      for (int i = 0; i < count && !track.AtEnd() && (track.Peek() & 0x80) == 0; ++i) {
        track.Skip(1);
      }
      reading.damaged = true;
    }
    lastTick = tick;
  }
  if (!ended) {
    reading.damaged = true;
  }
  reading.lastTick = std::max(reading.lastTick, lastTick);
}

// Turns ticks into seconds, walking forward through the tempo changes.
class Clock {
 public:
  Clock(std::uint16_t division, std::vector<TempoChange> tempos) : tempos_(std::move(tempos)) {
    if (division & 0x8000) {
      const int frames = -static_cast<std::int8_t>(division >> 8);
      const double framesPerSecond = frames == 29 ? 30000.0 / 1001.0 : frames;
      fixedSecondsPerTick_ = 1.0 / (framesPerSecond * (division & 0xFF));
    } else {
      ticksPerQuarter_ = division;
    }
  }

  // Ticks must not go backwards from one call to the next.
  double Seconds(std::uint64_t tick) {
    if (fixedSecondsPerTick_ > 0.0) {
      return static_cast<double>(tick) * fixedSecondsPerTick_;
    }
    while (next_ < tempos_.size() && tempos_[next_].tick <= tick) {
      baseSeconds_ += Span(tempos_[next_].tick - baseTick_);
      baseTick_ = tempos_[next_].tick;
      tempo_ = tempos_[next_].microsecondsPerQuarter;
      ++next_;
    }
    return baseSeconds_ + Span(tick - baseTick_);
  }

 private:
  double Span(std::uint64_t ticks) const {
    return static_cast<double>(ticks) * tempo_ / (1e6 * ticksPerQuarter_);
  }

  std::vector<TempoChange> tempos_;
  double fixedSecondsPerTick_ = 0.0;
  double ticksPerQuarter_ = 1.0;
  std::size_t next_ = 0;
  std::uint64_t baseTick_ = 0;
  double baseSeconds_ = 0.0;
  double tempo_ = kDefaultTempo;
};

bool ValidDivision(std::uint16_t division) {
  if ((division & 0x8000) == 0) {
    return division != 0;
  }
  const int frames = -static_cast<std::int8_t>(division >> 8);
  return (frames == 24 || frames == 25 || frames == 29 || frames == 30) && (division & 0xFF) != 0;
}

// The standard MIDI file inside a RIFF "RMID" file: its "data" chunk, cut at the end of the file
// where it claims more.
std::optional<std::span<const std::uint8_t>> Unwrap(std::span<const std::uint8_t> file) {
  if (!HasId(file, 0, "RIFF")) {
    return file;
  }
  if (file.size() < 12 || !HasId(file, 8, "RMID")) {
    return std::nullopt;
  }
  const std::uint64_t riffEnd =
      std::min<std::uint64_t>(file.size(), std::uint64_t{8} + LoadLe32(file.data() + 4));
  std::uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    const std::uint64_t size = LoadLe32(file.data() + at + 4);
    const std::uint64_t start = at + 8;
    if (HasId(file, static_cast<std::size_t>(at), "data")) {
      const std::uint64_t end = std::min(start + size, riffEnd);
      return file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    at = start + size + (size & 1);  // chunks are padded to an even length
  }
  return std::nullopt;
}

}  // namespace

std::optional<MidiFile> ReadMidi(std::span<const std::uint8_t> file) {
  const auto unwrapped = Unwrap(file);
  if (!unwrapped) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> data = *unwrapped;
  if (data.size() < 14 || !HasId(data, 0, "MThd")) {
    return std::nullopt;
  }
  const std::uint32_t headerLength = LoadBe32(data.data() + 4);
  if (headerLength < 6 || headerLength > data.size() - 8) {
    return std::nullopt;
  }
  const std::uint16_t format = LoadBe16(data.data() + 8);
  const std::uint16_t trackCount = LoadBe16(data.data() + 10);
  const std::uint16_t division = LoadBe16(data.data() + 12);
  if (format > 1 || trackCount == 0 || !ValidDivision(division)) {
    return std::nullopt;
  }

  Reading reading;
  int tracks = 0;
  std::size_t at = 8 + static_cast<std::size_t>(headerLength);
  while (tracks < trackCount && data.size() - at >= 8) {
    const std::uint64_t start = at + 8;
    std::uint64_t end = start + LoadBe32(data.data() + at + 4);
    if (end > data.size()) {
      end = data.size();
      reading.damaged = true;
    }
    if (HasId(data, at, "MTrk")) {
      ReadTrack(
          data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
          reading);
      ++tracks;
    }
    at = static_cast<std::size_t>(end);
  }
  if (tracks == 0) {
    return std::nullopt;
  }
  if (tracks < trackCount) {
    reading.damaged = true;
  }

  // Equal times keep the order of the tracks, and within a track the order of the file.
  std::stable_sort(reading.events.begin(), reading.events.end(),
                   [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
  std::stable_sort(reading.tempos.begin(), reading.tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

  MidiFile result;
  result.format = format;
  result.tracks = tracks;
  result.damaged = reading.damaged;
  result.sysex = std::move(reading.sysex);
  result.events.reserve(reading.events.size());
  Clock clock(division, std::move(reading.tempos));
  for (TrackEvent& timed : reading.events) {
    timed.event.seconds = clock.Seconds(timed.tick);
    result.events.push_back(timed.event);
  }
  std::uint64_t lastTick = reading.lastTick;
  if (!reading.events.empty()) {
    lastTick = std::max(lastTick, reading.events.back().tick);
  }
  result.length = clock.Seconds(lastTick);
  return result;
}

std::optional<MidiFile> ReadMidiFile(const char* path) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path, kMaxMidiFileBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return ReadMidi(*bytes);
}

}  // namespace platform
